// The calling convention of the generated assembly loops
// (sha256d_shani_core.S, sha256d_avx512_core.S): System V on every target.
// On Windows, whose own convention passes arguments in other registers and
// keeps xmm6..xmm15, rsi and rdi across calls, the declarations say so, and
// the compiler passes System V arguments and saves what the loops clobber.
#pragma once

#if defined(_WIN32)
#define VORN_SYSV_ABI __attribute__((sysv_abi))
#else
#define VORN_SYSV_ABI
#endif
