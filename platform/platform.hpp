// platform.hpp - the operating-system layer, all of it: text and line rules,
// the console, files and their hash, the error stop and the guard around a run, threads and
// clocks. Each part has a header of its own for code that needs only it.
#pragma once

#include "platform/clocks.hpp"
#include "platform/console.hpp"
#include "platform/error-stop.hpp"
#include "platform/files.hpp"
#include "platform/guard.hpp"
#include "platform/hash.hpp"
#include "platform/text.hpp"
#include "platform/threads.hpp"
