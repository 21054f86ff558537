// sampling.cpp - a random sample of 4-sets of partitions of {1..7}: the share that generates
// Equ(7) with its 95 % Wilson interval, and the sizes' mean; the seed draws the same sets as
// `kspan p7.txt 1 20000 0 4 --seed=7`. Then the exact counter and the statistics on their own.
//
//   cmake -S examples -B build-example -DCMAKE_PREFIX_PATH=<equspan's prefix>
//   cmake --build build-example && build-example/sampling
#include <cstdio>

#include <equspan/equspan.hpp>

int main() {
  try {
    const equ::Equ equ7(7);
    equ::SampleOptions options;
    options.threads = 2;  // the figures are the same for every thread count
    const equ::SampleFigures s = equ::sample(equ7, 4, 20000, /*seed=*/7, options);
    std::printf("%lld of %lld sets generate Equ(7); 95 %% interval of the share [%.4f, %.4f]\n",
                static_cast<long long>(s.g), static_cast<long long>(s.t), s.wilson.low, s.wilson.high);
    std::printf("mean size %.2f, standard error %.2f\n", s.sizes.mean(), s.sizes.standardError());

    // The census's counts outgrow 64 bits; Wide holds them exactly.
    const equ::Wide all = equ::binomial(equ7.N(), 4);
    std::printf("4-sets of Part(7): %s\n", equ::wideText(all).c_str());
    const equ::ShareInterval none = equ::wilsonInterval(0, 100);
    std::printf("0 of 100: [%.4f, %.4f]\n", none.low, none.high);
    return 0;
  } catch (const equ::Error& e) {
    std::fprintf(stderr, "sampling: %s\n", e.what());
    return 1;
  }
}
