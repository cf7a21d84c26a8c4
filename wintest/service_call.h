#pragma once

#include "tests/support/service_log.h"

namespace wintest {

// One call the plug-in made into the host; the edit handle is a 32-bit word.
using medianfilter::test_support::Service;
using medianfilter::test_support::ServiceCall;
using medianfilter::test_support::ServiceLog;

}  // namespace wintest
