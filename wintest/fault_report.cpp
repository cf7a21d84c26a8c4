/*
 * Turns a processor fault raised while the handler is installed into one printed line and exit
 * code 3; exceptions with other codes are passed on to the remaining handlers.
 */
#include "wintest/fault_report.h"

#include <windows.h>

#include <cstdio>

namespace wintest {
namespace {

constexpr UINT kFaultExitCode = 3;

bool IsFault(DWORD code) {
    switch (code) {
        case EXCEPTION_ACCESS_VIOLATION:
        case EXCEPTION_ARRAY_BOUNDS_EXCEEDED:
        case EXCEPTION_DATATYPE_MISALIGNMENT:
        case EXCEPTION_ILLEGAL_INSTRUCTION:
        case EXCEPTION_INT_DIVIDE_BY_ZERO:
        case EXCEPTION_PRIV_INSTRUCTION:
        case EXCEPTION_STACK_OVERFLOW:
            return true;
        default:
            return false;
    }
}

LONG CALLBACK ReportFault(EXCEPTION_POINTERS* exception) {
    const EXCEPTION_RECORD& record = *exception->ExceptionRecord;
    if (!IsFault(record.ExceptionCode)) {
        return EXCEPTION_CONTINUE_SEARCH;
    }
    // For an access violation the second parameter is the address touched; a record with fewer
    // parameters prints 0.
    const ULONG_PTR accessed = record.NumberParameters >= 2 ? record.ExceptionInformation[1] : 0;
    std::printf("  FAILED: fault 0x%08lx at code address %p (data address 0x%08lx) in the case above\n",
                static_cast<unsigned long>(record.ExceptionCode), record.ExceptionAddress,
                static_cast<unsigned long>(accessed));
    // ExitProcess bypasses the C runtime's exit(), so the buffered line is pushed out first.
    std::fflush(stdout);
    ExitProcess(kFaultExitCode);
}

}  // namespace

void InstallFaultReport() {
    // Nonzero puts this handler ahead of those already registered.
    constexpr ULONG kCallFirst = 1;
    AddVectoredExceptionHandler(kCallFirst, ReportFault);
}

}  // namespace wintest
