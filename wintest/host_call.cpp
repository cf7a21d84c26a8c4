#include "wintest/host_call.h"

extern "C" uint32_t wintest_call_off_aligned(uint32_t function, const uint32_t* words, int32_t* stack_drift);
extern "C" uint32_t wintest_stack_probe();

// Kept in assembly so that the stack at the call is exactly as described:
// after `and` it is 16-byte aligned; 12 bytes of slack and four argument
// words leave it 4 bytes off a 16-byte boundary at the call instruction.
asm(R"(
    .text
    .p2align 4
    .globl _wintest_call_off_aligned
_wintest_call_off_aligned:
    pushl %ebp
    movl %esp, %ebp
    pushl %ebx
    pushl %esi
    movl 12(%ebp), %esi
    andl $-16, %esp
    subl $12, %esp
    pushl 12(%esi)
    pushl 8(%esi)
    pushl 4(%esi)
    pushl (%esi)
    movl %esp, %ebx
    call *8(%ebp)
    movl %esp, %ecx
    subl %ebx, %ecx
    movl 16(%ebp), %edx
    movl %ecx, (%edx)
    leal -8(%ebp), %esp
    popl %esi
    popl %ebx
    popl %ebp
    ret

    .p2align 4
    .globl _wintest_stack_probe
_wintest_stack_probe:
    leal 4(%esp), %eax
    andl $15, %eax
    ret
)");

namespace wintest {

HostCallResult CallAsHost(uint32_t function, const CallWords& words) {
    HostCallResult result{};
    result.value = wintest_call_off_aligned(function, words.data(), &result.stack_drift);
    return result;
}

uint32_t StackProbeAddress() {
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(&wintest_stack_probe));
}

}  // namespace wintest
