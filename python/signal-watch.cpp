// signal-watch.cpp - hearing Ctrl-C (a notebook's interrupt) while the GIL is released.
#include "module.hpp"

namespace equpy {

bool SignalWatch::stopRequested() {
  if (error_) return true;
  const auto now = std::chrono::steady_clock::now();
  if (now - last_ < period_) return false;
  last_ = now;
  py::gil_scoped_acquire gil;
  if (PyErr_CheckSignals() != 0) error_ = std::make_unique<py::error_already_set>();
  return error_ != nullptr;
}

void SignalWatch::raise() {
  if (error_) {
    py::error_already_set e = std::move(*error_);
    error_.reset();
    throw e;
  }
}

}  // namespace equpy
