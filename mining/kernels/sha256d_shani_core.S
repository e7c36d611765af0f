// Written by gen_shani_core.py; edit that, not this.
#include "mining/kernels/sha256d_shani_core.h"

// void vorn_shani_scan(void* area, uint32_t first, uint32_t groups, uint8_t* masks):
// area in %rdi, first nonce in %esi, groups of four nonces in %edx (at least 1),
// one mask byte per group in %rcx. Clobbers rax, r8, r9, xmm0..xmm15.
// vorn_shani_scan_avx is the same with VEX forms where they save copies.
	.text

	.globl vorn_shani_scan
#if defined(__ELF__)
	.type vorn_shani_scan, @function
#endif
	.p2align 5
vorn_shani_scan:
.Lvorn_shani_scan_group:
// Inner hash from round 4: state and W16..W19 for each nonce.
	lea 0(%rsi), %eax
	bswap %eax
	mov %eax, %r8d
	mov %eax, %r9d
	ror $7, %r8d
	ror $18, %r9d
	xor %r9d, %r8d
	mov %eax, %r9d
	shr $3, %r9d
	xor %r9d, %r8d
	shl $32, %rax
	or %r8, %rax
	movq %rax, %xmm13
	pshufd $0x66, %xmm13, %xmm1
	paddd SHANI_ABEF3(%rdi), %xmm1
	movdqa SHANI_CDGH3(%rdi), %xmm2
	pshufd $0x4a, %xmm13, %xmm9
	paddd SHANI_W16(%rdi), %xmm9
	movdqa %xmm9, SHANI_WIN+64(%rdi)
	lea 1(%rsi), %eax
	bswap %eax
	mov %eax, %r8d
	mov %eax, %r9d
	ror $7, %r8d
	ror $18, %r9d
	xor %r9d, %r8d
	mov %eax, %r9d
	shr $3, %r9d
	xor %r9d, %r8d
	shl $32, %rax
	or %r8, %rax
	movq %rax, %xmm13
	pshufd $0x66, %xmm13, %xmm3
	paddd SHANI_ABEF3(%rdi), %xmm3
	movdqa SHANI_CDGH3(%rdi), %xmm4
	pshufd $0x4a, %xmm13, %xmm10
	paddd SHANI_W16(%rdi), %xmm10
	movdqa %xmm10, SHANI_WIN+320(%rdi)
	lea 2(%rsi), %eax
	bswap %eax
	mov %eax, %r8d
	mov %eax, %r9d
	ror $7, %r8d
	ror $18, %r9d
	xor %r9d, %r8d
	mov %eax, %r9d
	shr $3, %r9d
	xor %r9d, %r8d
	shl $32, %rax
	or %r8, %rax
	movq %rax, %xmm13
	pshufd $0x66, %xmm13, %xmm5
	paddd SHANI_ABEF3(%rdi), %xmm5
	movdqa SHANI_CDGH3(%rdi), %xmm6
	pshufd $0x4a, %xmm13, %xmm11
	paddd SHANI_W16(%rdi), %xmm11
	movdqa %xmm11, SHANI_WIN+576(%rdi)
	lea 3(%rsi), %eax
	bswap %eax
	mov %eax, %r8d
	mov %eax, %r9d
	ror $7, %r8d
	ror $18, %r9d
	xor %r9d, %r8d
	mov %eax, %r9d
	shr $3, %r9d
	xor %r9d, %r8d
	shl $32, %rax
	or %r8, %rax
	movq %rax, %xmm13
	pshufd $0x66, %xmm13, %xmm7
	paddd SHANI_ABEF3(%rdi), %xmm7
	movdqa SHANI_CDGH3(%rdi), %xmm8
	pshufd $0x4a, %xmm13, %xmm12
	paddd SHANI_W16(%rdi), %xmm12
	movdqa %xmm12, SHANI_WIN+832(%rdi)
	movq SHANI_KW_IN(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	movq SHANI_KW_IN+16(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm2, %xmm1
	movq SHANI_KW_IN(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	movq SHANI_KW_IN+16(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm4, %xmm3
	movq SHANI_KW_IN(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	movq SHANI_KW_IN+16(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm6, %xmm5
	movq SHANI_KW_IN(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
	movq SHANI_KW_IN+16(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm8, %xmm7
	movq SHANI_KW_IN+32(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	movq SHANI_KW_IN+48(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm2, %xmm1
	movq SHANI_KW_IN+32(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	movq SHANI_KW_IN+48(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm4, %xmm3
	movq SHANI_KW_IN+32(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	movq SHANI_KW_IN+48(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm6, %xmm5
	movq SHANI_KW_IN+32(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
	movq SHANI_KW_IN+48(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm8, %xmm7
	movq SHANI_KW_IN+64(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	movq SHANI_KW_IN+80(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm2, %xmm1
	movq SHANI_KW_IN+64(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	movq SHANI_KW_IN+80(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm4, %xmm3
	movq SHANI_KW_IN+64(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	movq SHANI_KW_IN+80(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm6, %xmm5
	movq SHANI_KW_IN+64(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
	movq SHANI_KW_IN+80(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm8, %xmm7
	movdqa %xmm9, %xmm0
	paddd SHANI_K+64(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm2, %xmm1
	movdqa %xmm10, %xmm0
	paddd SHANI_K+64(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm4, %xmm3
	movdqa %xmm11, %xmm0
	paddd SHANI_K+64(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm6, %xmm5
	movdqa %xmm12, %xmm0
	paddd SHANI_K+64(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm8, %xmm7
	movdqa SHANI_X5(%rdi), %xmm13
	sha256msg2 %xmm9, %xmm13
	movdqa %xmm13, SHANI_WIN+80(%rdi)
	movdqa %xmm13, %xmm0
	paddd SHANI_K+80(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm2, %xmm1
	movdqa SHANI_X5(%rdi), %xmm14
	sha256msg2 %xmm10, %xmm14
	movdqa %xmm14, SHANI_WIN+336(%rdi)
	movdqa %xmm14, %xmm0
	paddd SHANI_K+80(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm4, %xmm3
	movdqa SHANI_X5(%rdi), %xmm15
	sha256msg2 %xmm11, %xmm15
	movdqa %xmm15, SHANI_WIN+592(%rdi)
	movdqa %xmm15, %xmm0
	paddd SHANI_K+80(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm6, %xmm5
	movdqa SHANI_X5(%rdi), %xmm9
	sha256msg2 %xmm12, %xmm9
	movdqa %xmm9, SHANI_WIN+848(%rdi)
	movdqa %xmm9, %xmm0
	paddd SHANI_K+80(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm8, %xmm7
	movdqa SHANI_IN_S0_6(%rdi), %xmm10
	movdqa %xmm13, %xmm11
	palignr $4, SHANI_WIN+64(%rdi), %xmm11
	paddd %xmm11, %xmm10
	sha256msg2 %xmm13, %xmm10
	movdqa %xmm10, SHANI_WIN+96(%rdi)
	movdqa %xmm10, %xmm0
	paddd SHANI_K+96(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm2, %xmm1
	movdqa SHANI_IN_S0_6(%rdi), %xmm12
	movdqa %xmm14, %xmm11
	palignr $4, SHANI_WIN+320(%rdi), %xmm11
	paddd %xmm11, %xmm12
	sha256msg2 %xmm14, %xmm12
	movdqa %xmm12, SHANI_WIN+352(%rdi)
	movdqa %xmm12, %xmm0
	paddd SHANI_K+96(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm4, %xmm3
	movdqa SHANI_IN_S0_6(%rdi), %xmm13
	movdqa %xmm15, %xmm11
	palignr $4, SHANI_WIN+576(%rdi), %xmm11
	paddd %xmm11, %xmm13
	sha256msg2 %xmm15, %xmm13
	movdqa %xmm13, SHANI_WIN+608(%rdi)
	movdqa %xmm13, %xmm0
	paddd SHANI_K+96(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm6, %xmm5
	movdqa SHANI_IN_S0_6(%rdi), %xmm14
	movdqa %xmm9, %xmm11
	palignr $4, SHANI_WIN+832(%rdi), %xmm11
	paddd %xmm11, %xmm14
	sha256msg2 %xmm9, %xmm14
	movdqa %xmm14, SHANI_WIN+864(%rdi)
	movdqa %xmm14, %xmm0
	paddd SHANI_K+96(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm8, %xmm7
	movdqa SHANI_IN_S0_7(%rdi), %xmm15
	movdqa %xmm10, %xmm11
	palignr $4, SHANI_WIN+80(%rdi), %xmm11
	paddd %xmm11, %xmm15
	sha256msg2 %xmm10, %xmm15
	movdqa %xmm15, SHANI_WIN+112(%rdi)
	movdqa %xmm15, %xmm0
	paddd SHANI_K+112(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm2, %xmm1
	movdqa SHANI_IN_S0_7(%rdi), %xmm9
	movdqa %xmm12, %xmm11
	palignr $4, SHANI_WIN+336(%rdi), %xmm11
	paddd %xmm11, %xmm9
	sha256msg2 %xmm12, %xmm9
	movdqa %xmm9, SHANI_WIN+368(%rdi)
	movdqa %xmm9, %xmm0
	paddd SHANI_K+112(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm4, %xmm3
	movdqa SHANI_IN_S0_7(%rdi), %xmm10
	movdqa %xmm13, %xmm11
	palignr $4, SHANI_WIN+592(%rdi), %xmm11
	paddd %xmm11, %xmm10
	sha256msg2 %xmm13, %xmm10
	movdqa %xmm10, SHANI_WIN+624(%rdi)
	movdqa %xmm10, %xmm0
	paddd SHANI_K+112(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm6, %xmm5
	movdqa SHANI_IN_S0_7(%rdi), %xmm12
	movdqa %xmm14, %xmm11
	palignr $4, SHANI_WIN+848(%rdi), %xmm11
	paddd %xmm11, %xmm12
	sha256msg2 %xmm14, %xmm12
	movdqa %xmm12, SHANI_WIN+880(%rdi)
	movdqa %xmm12, %xmm0
	paddd SHANI_K+112(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm8, %xmm7
	movdqa SHANI_WIN+64(%rdi), %xmm13
	sha256msg1 SHANI_WIN+80(%rdi), %xmm13
	movdqa %xmm15, %xmm11
	palignr $4, SHANI_WIN+96(%rdi), %xmm11
	paddd %xmm11, %xmm13
	sha256msg2 %xmm15, %xmm13
	movdqa %xmm13, SHANI_WIN+128(%rdi)
	movdqa %xmm13, %xmm0
	paddd SHANI_K+128(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm2, %xmm1
	movdqa SHANI_WIN+320(%rdi), %xmm14
	sha256msg1 SHANI_WIN+336(%rdi), %xmm14
	movdqa %xmm9, %xmm11
	palignr $4, SHANI_WIN+352(%rdi), %xmm11
	paddd %xmm11, %xmm14
	sha256msg2 %xmm9, %xmm14
	movdqa %xmm14, SHANI_WIN+384(%rdi)
	movdqa %xmm14, %xmm0
	paddd SHANI_K+128(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm4, %xmm3
	movdqa SHANI_WIN+576(%rdi), %xmm15
	sha256msg1 SHANI_WIN+592(%rdi), %xmm15
	movdqa %xmm10, %xmm11
	palignr $4, SHANI_WIN+608(%rdi), %xmm11
	paddd %xmm11, %xmm15
	sha256msg2 %xmm10, %xmm15
	movdqa %xmm15, SHANI_WIN+640(%rdi)
	movdqa %xmm15, %xmm0
	paddd SHANI_K+128(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm6, %xmm5
	movdqa SHANI_WIN+832(%rdi), %xmm9
	sha256msg1 SHANI_WIN+848(%rdi), %xmm9
	movdqa %xmm12, %xmm11
	palignr $4, SHANI_WIN+864(%rdi), %xmm11
	paddd %xmm11, %xmm9
	sha256msg2 %xmm12, %xmm9
	movdqa %xmm9, SHANI_WIN+896(%rdi)
	movdqa %xmm9, %xmm0
	paddd SHANI_K+128(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm8, %xmm7
	movdqa SHANI_WIN+80(%rdi), %xmm10
	sha256msg1 SHANI_WIN+96(%rdi), %xmm10
	movdqa %xmm13, %xmm11
	palignr $4, SHANI_WIN+112(%rdi), %xmm11
	paddd %xmm11, %xmm10
	sha256msg2 %xmm13, %xmm10
	movdqa %xmm10, SHANI_WIN+144(%rdi)
	movdqa %xmm10, %xmm0
	paddd SHANI_K+144(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm2, %xmm1
	movdqa SHANI_WIN+336(%rdi), %xmm12
	sha256msg1 SHANI_WIN+352(%rdi), %xmm12
	movdqa %xmm14, %xmm11
	palignr $4, SHANI_WIN+368(%rdi), %xmm11
	paddd %xmm11, %xmm12
	sha256msg2 %xmm14, %xmm12
	movdqa %xmm12, SHANI_WIN+400(%rdi)
	movdqa %xmm12, %xmm0
	paddd SHANI_K+144(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm4, %xmm3
	movdqa SHANI_WIN+592(%rdi), %xmm13
	sha256msg1 SHANI_WIN+608(%rdi), %xmm13
	movdqa %xmm15, %xmm11
	palignr $4, SHANI_WIN+624(%rdi), %xmm11
	paddd %xmm11, %xmm13
	sha256msg2 %xmm15, %xmm13
	movdqa %xmm13, SHANI_WIN+656(%rdi)
	movdqa %xmm13, %xmm0
	paddd SHANI_K+144(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm6, %xmm5
	movdqa SHANI_WIN+848(%rdi), %xmm14
	sha256msg1 SHANI_WIN+864(%rdi), %xmm14
	movdqa %xmm9, %xmm11
	palignr $4, SHANI_WIN+880(%rdi), %xmm11
	paddd %xmm11, %xmm14
	sha256msg2 %xmm9, %xmm14
	movdqa %xmm14, SHANI_WIN+912(%rdi)
	movdqa %xmm14, %xmm0
	paddd SHANI_K+144(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm8, %xmm7
	movdqa SHANI_WIN+96(%rdi), %xmm15
	sha256msg1 SHANI_WIN+112(%rdi), %xmm15
	movdqa %xmm10, %xmm11
	palignr $4, SHANI_WIN+128(%rdi), %xmm11
	paddd %xmm11, %xmm15
	sha256msg2 %xmm10, %xmm15
	movdqa %xmm15, SHANI_WIN+160(%rdi)
	movdqa %xmm15, %xmm0
	paddd SHANI_K+160(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm2, %xmm1
	movdqa SHANI_WIN+352(%rdi), %xmm9
	sha256msg1 SHANI_WIN+368(%rdi), %xmm9
	movdqa %xmm12, %xmm11
	palignr $4, SHANI_WIN+384(%rdi), %xmm11
	paddd %xmm11, %xmm9
	sha256msg2 %xmm12, %xmm9
	movdqa %xmm9, SHANI_WIN+416(%rdi)
	movdqa %xmm9, %xmm0
	paddd SHANI_K+160(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm4, %xmm3
	movdqa SHANI_WIN+608(%rdi), %xmm10
	sha256msg1 SHANI_WIN+624(%rdi), %xmm10
	movdqa %xmm13, %xmm11
	palignr $4, SHANI_WIN+640(%rdi), %xmm11
	paddd %xmm11, %xmm10
	sha256msg2 %xmm13, %xmm10
	movdqa %xmm10, SHANI_WIN+672(%rdi)
	movdqa %xmm10, %xmm0
	paddd SHANI_K+160(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm6, %xmm5
	movdqa SHANI_WIN+864(%rdi), %xmm12
	sha256msg1 SHANI_WIN+880(%rdi), %xmm12
	movdqa %xmm14, %xmm11
	palignr $4, SHANI_WIN+896(%rdi), %xmm11
	paddd %xmm11, %xmm12
	sha256msg2 %xmm14, %xmm12
	movdqa %xmm12, SHANI_WIN+928(%rdi)
	movdqa %xmm12, %xmm0
	paddd SHANI_K+160(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm8, %xmm7
	movdqa SHANI_WIN+112(%rdi), %xmm13
	sha256msg1 SHANI_WIN+128(%rdi), %xmm13
	movdqa %xmm15, %xmm11
	palignr $4, SHANI_WIN+144(%rdi), %xmm11
	paddd %xmm11, %xmm13
	sha256msg2 %xmm15, %xmm13
	movdqa %xmm13, SHANI_WIN+176(%rdi)
	movdqa %xmm13, %xmm0
	paddd SHANI_K+176(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm2, %xmm1
	movdqa SHANI_WIN+368(%rdi), %xmm14
	sha256msg1 SHANI_WIN+384(%rdi), %xmm14
	movdqa %xmm9, %xmm11
	palignr $4, SHANI_WIN+400(%rdi), %xmm11
	paddd %xmm11, %xmm14
	sha256msg2 %xmm9, %xmm14
	movdqa %xmm14, SHANI_WIN+432(%rdi)
	movdqa %xmm14, %xmm0
	paddd SHANI_K+176(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm4, %xmm3
	movdqa SHANI_WIN+624(%rdi), %xmm15
	sha256msg1 SHANI_WIN+640(%rdi), %xmm15
	movdqa %xmm10, %xmm11
	palignr $4, SHANI_WIN+656(%rdi), %xmm11
	paddd %xmm11, %xmm15
	sha256msg2 %xmm10, %xmm15
	movdqa %xmm15, SHANI_WIN+688(%rdi)
	movdqa %xmm15, %xmm0
	paddd SHANI_K+176(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm6, %xmm5
	movdqa SHANI_WIN+880(%rdi), %xmm9
	sha256msg1 SHANI_WIN+896(%rdi), %xmm9
	movdqa %xmm12, %xmm11
	palignr $4, SHANI_WIN+912(%rdi), %xmm11
	paddd %xmm11, %xmm9
	sha256msg2 %xmm12, %xmm9
	movdqa %xmm9, SHANI_WIN+944(%rdi)
	movdqa %xmm9, %xmm0
	paddd SHANI_K+176(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm8, %xmm7
	movdqa SHANI_WIN+128(%rdi), %xmm10
	sha256msg1 SHANI_WIN+144(%rdi), %xmm10
	movdqa %xmm13, %xmm11
	palignr $4, SHANI_WIN+160(%rdi), %xmm11
	paddd %xmm11, %xmm10
	sha256msg2 %xmm13, %xmm10
	movdqa %xmm10, SHANI_WIN+192(%rdi)
	movdqa %xmm10, %xmm0
	paddd SHANI_K+192(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm2, %xmm1
	movdqa SHANI_WIN+384(%rdi), %xmm12
	sha256msg1 SHANI_WIN+400(%rdi), %xmm12
	movdqa %xmm14, %xmm11
	palignr $4, SHANI_WIN+416(%rdi), %xmm11
	paddd %xmm11, %xmm12
	sha256msg2 %xmm14, %xmm12
	movdqa %xmm12, SHANI_WIN+448(%rdi)
	movdqa %xmm12, %xmm0
	paddd SHANI_K+192(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm4, %xmm3
	movdqa SHANI_WIN+640(%rdi), %xmm13
	sha256msg1 SHANI_WIN+656(%rdi), %xmm13
	movdqa %xmm15, %xmm11
	palignr $4, SHANI_WIN+672(%rdi), %xmm11
	paddd %xmm11, %xmm13
	sha256msg2 %xmm15, %xmm13
	movdqa %xmm13, SHANI_WIN+704(%rdi)
	movdqa %xmm13, %xmm0
	paddd SHANI_K+192(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm6, %xmm5
	movdqa SHANI_WIN+896(%rdi), %xmm14
	sha256msg1 SHANI_WIN+912(%rdi), %xmm14
	movdqa %xmm9, %xmm11
	palignr $4, SHANI_WIN+928(%rdi), %xmm11
	paddd %xmm11, %xmm14
	sha256msg2 %xmm9, %xmm14
	movdqa %xmm14, SHANI_WIN+960(%rdi)
	movdqa %xmm14, %xmm0
	paddd SHANI_K+192(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm8, %xmm7
	movdqa SHANI_WIN+144(%rdi), %xmm15
	sha256msg1 SHANI_WIN+160(%rdi), %xmm15
	movdqa %xmm10, %xmm11
	palignr $4, SHANI_WIN+176(%rdi), %xmm11
	paddd %xmm11, %xmm15
	sha256msg2 %xmm10, %xmm15
	movdqa %xmm15, SHANI_WIN+208(%rdi)
	movdqa %xmm15, %xmm0
	paddd SHANI_K+208(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm2, %xmm1
	movdqa SHANI_WIN+400(%rdi), %xmm9
	sha256msg1 SHANI_WIN+416(%rdi), %xmm9
	movdqa %xmm12, %xmm11
	palignr $4, SHANI_WIN+432(%rdi), %xmm11
	paddd %xmm11, %xmm9
	sha256msg2 %xmm12, %xmm9
	movdqa %xmm9, SHANI_WIN+464(%rdi)
	movdqa %xmm9, %xmm0
	paddd SHANI_K+208(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm4, %xmm3
	movdqa SHANI_WIN+656(%rdi), %xmm10
	sha256msg1 SHANI_WIN+672(%rdi), %xmm10
	movdqa %xmm13, %xmm11
	palignr $4, SHANI_WIN+688(%rdi), %xmm11
	paddd %xmm11, %xmm10
	sha256msg2 %xmm13, %xmm10
	movdqa %xmm10, SHANI_WIN+720(%rdi)
	movdqa %xmm10, %xmm0
	paddd SHANI_K+208(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm6, %xmm5
	movdqa SHANI_WIN+912(%rdi), %xmm12
	sha256msg1 SHANI_WIN+928(%rdi), %xmm12
	movdqa %xmm14, %xmm11
	palignr $4, SHANI_WIN+944(%rdi), %xmm11
	paddd %xmm11, %xmm12
	sha256msg2 %xmm14, %xmm12
	movdqa %xmm12, SHANI_WIN+976(%rdi)
	movdqa %xmm12, %xmm0
	paddd SHANI_K+208(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm8, %xmm7
	movdqa SHANI_WIN+160(%rdi), %xmm13
	sha256msg1 SHANI_WIN+176(%rdi), %xmm13
	movdqa %xmm15, %xmm11
	palignr $4, SHANI_WIN+192(%rdi), %xmm11
	paddd %xmm11, %xmm13
	sha256msg2 %xmm15, %xmm13
	movdqa %xmm13, %xmm0
	paddd SHANI_K+224(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm2, %xmm1
	movdqa SHANI_WIN+416(%rdi), %xmm14
	sha256msg1 SHANI_WIN+432(%rdi), %xmm14
	movdqa %xmm9, %xmm11
	palignr $4, SHANI_WIN+448(%rdi), %xmm11
	paddd %xmm11, %xmm14
	sha256msg2 %xmm9, %xmm14
	movdqa %xmm14, %xmm0
	paddd SHANI_K+224(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm4, %xmm3
	movdqa SHANI_WIN+672(%rdi), %xmm15
	sha256msg1 SHANI_WIN+688(%rdi), %xmm15
	movdqa %xmm10, %xmm11
	palignr $4, SHANI_WIN+704(%rdi), %xmm11
	paddd %xmm11, %xmm15
	sha256msg2 %xmm10, %xmm15
	movdqa %xmm15, %xmm0
	paddd SHANI_K+224(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm6, %xmm5
	movdqa SHANI_WIN+928(%rdi), %xmm9
	sha256msg1 SHANI_WIN+944(%rdi), %xmm9
	movdqa %xmm12, %xmm11
	palignr $4, SHANI_WIN+960(%rdi), %xmm11
	paddd %xmm11, %xmm9
	sha256msg2 %xmm12, %xmm9
	movdqa %xmm9, %xmm0
	paddd SHANI_K+224(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm8, %xmm7
	movdqa SHANI_WIN+176(%rdi), %xmm10
	sha256msg1 SHANI_WIN+192(%rdi), %xmm10
	movdqa %xmm13, %xmm11
	palignr $4, SHANI_WIN+208(%rdi), %xmm11
	paddd %xmm11, %xmm10
	sha256msg2 %xmm13, %xmm10
	movdqa %xmm10, %xmm0
	paddd SHANI_K+240(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm2, %xmm1
	movdqa SHANI_WIN+432(%rdi), %xmm12
	sha256msg1 SHANI_WIN+448(%rdi), %xmm12
	movdqa %xmm14, %xmm11
	palignr $4, SHANI_WIN+464(%rdi), %xmm11
	paddd %xmm11, %xmm12
	sha256msg2 %xmm14, %xmm12
	movdqa %xmm12, %xmm0
	paddd SHANI_K+240(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm4, %xmm3
	movdqa SHANI_WIN+688(%rdi), %xmm13
	sha256msg1 SHANI_WIN+704(%rdi), %xmm13
	movdqa %xmm15, %xmm11
	palignr $4, SHANI_WIN+720(%rdi), %xmm11
	paddd %xmm11, %xmm13
	sha256msg2 %xmm15, %xmm13
	movdqa %xmm13, %xmm0
	paddd SHANI_K+240(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm6, %xmm5
	movdqa SHANI_WIN+944(%rdi), %xmm14
	sha256msg1 SHANI_WIN+960(%rdi), %xmm14
	movdqa %xmm9, %xmm11
	palignr $4, SHANI_WIN+976(%rdi), %xmm11
	paddd %xmm11, %xmm14
	sha256msg2 %xmm9, %xmm14
	movdqa %xmm14, %xmm0
	paddd SHANI_K+240(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm8, %xmm7
// Digest = midstate + state: the outer W0..W7. Then outer groups 0..3.
	paddd SHANI_MID(%rdi), %xmm1
	paddd SHANI_MID+16(%rdi), %xmm2
	pshufd $0x1b, %xmm1, %xmm1
	pshufd $0xb1, %xmm2, %xmm2
	movdqa %xmm1, %xmm10
	pblendw $0xf0, %xmm2, %xmm10
	palignr $8, %xmm1, %xmm2
	movdqa %xmm10, SHANI_WOUT(%rdi)
	movdqa %xmm2, SHANI_WOUT+16(%rdi)
	movdqa %xmm10, %xmm0
	movdqa %xmm2, %xmm10
	movdqa SHANI_IV(%rdi), %xmm1
	movdqa SHANI_IV+16(%rdi), %xmm2
	paddd SHANI_K(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm2, %xmm1
	movdqa %xmm10, %xmm0
	paddd SHANI_K+16(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm2, %xmm1
	movdqa SHANI_WOUT+48(%rdi), %xmm10
	paddd SHANI_MID(%rdi), %xmm3
	paddd SHANI_MID+16(%rdi), %xmm4
	pshufd $0x1b, %xmm3, %xmm3
	pshufd $0xb1, %xmm4, %xmm4
	movdqa %xmm3, %xmm12
	pblendw $0xf0, %xmm4, %xmm12
	palignr $8, %xmm3, %xmm4
	movdqa %xmm12, SHANI_WOUT+256(%rdi)
	movdqa %xmm4, SHANI_WOUT+272(%rdi)
	movdqa %xmm12, %xmm0
	movdqa %xmm4, %xmm12
	movdqa SHANI_IV(%rdi), %xmm3
	movdqa SHANI_IV+16(%rdi), %xmm4
	paddd SHANI_K(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm4, %xmm3
	movdqa %xmm12, %xmm0
	paddd SHANI_K+16(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm4, %xmm3
	movdqa SHANI_WOUT+304(%rdi), %xmm12
	paddd SHANI_MID(%rdi), %xmm5
	paddd SHANI_MID+16(%rdi), %xmm6
	pshufd $0x1b, %xmm5, %xmm5
	pshufd $0xb1, %xmm6, %xmm6
	movdqa %xmm5, %xmm13
	pblendw $0xf0, %xmm6, %xmm13
	palignr $8, %xmm5, %xmm6
	movdqa %xmm13, SHANI_WOUT+512(%rdi)
	movdqa %xmm6, SHANI_WOUT+528(%rdi)
	movdqa %xmm13, %xmm0
	movdqa %xmm6, %xmm13
	movdqa SHANI_IV(%rdi), %xmm5
	movdqa SHANI_IV+16(%rdi), %xmm6
	paddd SHANI_K(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm6, %xmm5
	movdqa %xmm13, %xmm0
	paddd SHANI_K+16(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm6, %xmm5
	movdqa SHANI_WOUT+560(%rdi), %xmm13
	paddd SHANI_MID(%rdi), %xmm7
	paddd SHANI_MID+16(%rdi), %xmm8
	pshufd $0x1b, %xmm7, %xmm7
	pshufd $0xb1, %xmm8, %xmm8
	movdqa %xmm7, %xmm14
	pblendw $0xf0, %xmm8, %xmm14
	palignr $8, %xmm7, %xmm8
	movdqa %xmm14, SHANI_WOUT+768(%rdi)
	movdqa %xmm8, SHANI_WOUT+784(%rdi)
	movdqa %xmm14, %xmm0
	movdqa %xmm8, %xmm14
	movdqa SHANI_IV(%rdi), %xmm7
	movdqa SHANI_IV+16(%rdi), %xmm8
	paddd SHANI_K(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm8, %xmm7
	movdqa %xmm14, %xmm0
	paddd SHANI_K+16(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm8, %xmm7
	movdqa SHANI_WOUT+816(%rdi), %xmm14
	movq SHANI_KW_OUT(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	movq SHANI_KW_OUT+16(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm2, %xmm1
	movq SHANI_KW_OUT(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	movq SHANI_KW_OUT+16(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm4, %xmm3
	movq SHANI_KW_OUT(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	movq SHANI_KW_OUT+16(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm6, %xmm5
	movq SHANI_KW_OUT(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
	movq SHANI_KW_OUT+16(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm8, %xmm7
	movq SHANI_KW_OUT+32(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	movq SHANI_KW_OUT+48(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm2, %xmm1
	movq SHANI_KW_OUT+32(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	movq SHANI_KW_OUT+48(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm4, %xmm3
	movq SHANI_KW_OUT+32(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	movq SHANI_KW_OUT+48(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm6, %xmm5
	movq SHANI_KW_OUT+32(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
	movq SHANI_KW_OUT+48(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm8, %xmm7
// Outer groups 4..14.
	movdqa SHANI_WOUT(%rdi), %xmm15
	sha256msg1 SHANI_WOUT+16(%rdi), %xmm15
	sha256msg2 %xmm10, %xmm15
	movdqa %xmm15, SHANI_WOUT+64(%rdi)
	movdqa %xmm15, %xmm0
	paddd SHANI_K+64(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm2, %xmm1
	movdqa SHANI_WOUT+256(%rdi), %xmm11
	sha256msg1 SHANI_WOUT+272(%rdi), %xmm11
	sha256msg2 %xmm12, %xmm11
	movdqa %xmm11, SHANI_WOUT+320(%rdi)
	movdqa %xmm11, %xmm0
	paddd SHANI_K+64(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm4, %xmm3
	movdqa SHANI_WOUT+512(%rdi), %xmm9
	sha256msg1 SHANI_WOUT+528(%rdi), %xmm9
	sha256msg2 %xmm13, %xmm9
	movdqa %xmm9, SHANI_WOUT+576(%rdi)
	movdqa %xmm9, %xmm0
	paddd SHANI_K+64(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm6, %xmm5
	movdqa SHANI_WOUT+768(%rdi), %xmm10
	sha256msg1 SHANI_WOUT+784(%rdi), %xmm10
	sha256msg2 %xmm14, %xmm10
	movdqa %xmm10, SHANI_WOUT+832(%rdi)
	movdqa %xmm10, %xmm0
	paddd SHANI_K+64(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm8, %xmm7
	movdqa SHANI_WOUT+16(%rdi), %xmm12
	sha256msg1 SHANI_WOUT+32(%rdi), %xmm12
	movdqa %xmm15, %xmm13
	palignr $4, SHANI_WOUT+48(%rdi), %xmm13
	paddd %xmm13, %xmm12
	sha256msg2 %xmm15, %xmm12
	movdqa %xmm12, SHANI_WOUT+80(%rdi)
	movdqa %xmm12, %xmm0
	paddd SHANI_K+80(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm2, %xmm1
	movdqa SHANI_WOUT+272(%rdi), %xmm14
	sha256msg1 SHANI_WOUT+288(%rdi), %xmm14
	movdqa %xmm11, %xmm13
	palignr $4, SHANI_WOUT+304(%rdi), %xmm13
	paddd %xmm13, %xmm14
	sha256msg2 %xmm11, %xmm14
	movdqa %xmm14, SHANI_WOUT+336(%rdi)
	movdqa %xmm14, %xmm0
	paddd SHANI_K+80(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm4, %xmm3
	movdqa SHANI_WOUT+528(%rdi), %xmm15
	sha256msg1 SHANI_WOUT+544(%rdi), %xmm15
	movdqa %xmm9, %xmm13
	palignr $4, SHANI_WOUT+560(%rdi), %xmm13
	paddd %xmm13, %xmm15
	sha256msg2 %xmm9, %xmm15
	movdqa %xmm15, SHANI_WOUT+592(%rdi)
	movdqa %xmm15, %xmm0
	paddd SHANI_K+80(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm6, %xmm5
	movdqa SHANI_WOUT+784(%rdi), %xmm11
	sha256msg1 SHANI_WOUT+800(%rdi), %xmm11
	movdqa %xmm10, %xmm13
	palignr $4, SHANI_WOUT+816(%rdi), %xmm13
	paddd %xmm13, %xmm11
	sha256msg2 %xmm10, %xmm11
	movdqa %xmm11, SHANI_WOUT+848(%rdi)
	movdqa %xmm11, %xmm0
	paddd SHANI_K+80(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm8, %xmm7
	movdqa SHANI_OUT_S0_6(%rdi), %xmm9
	movdqa %xmm12, %xmm13
	palignr $4, SHANI_WOUT+64(%rdi), %xmm13
	paddd %xmm13, %xmm9
	sha256msg2 %xmm12, %xmm9
	movdqa %xmm9, SHANI_WOUT+96(%rdi)
	movdqa %xmm9, %xmm0
	paddd SHANI_K+96(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm2, %xmm1
	movdqa SHANI_OUT_S0_6(%rdi), %xmm10
	movdqa %xmm14, %xmm13
	palignr $4, SHANI_WOUT+320(%rdi), %xmm13
	paddd %xmm13, %xmm10
	sha256msg2 %xmm14, %xmm10
	movdqa %xmm10, SHANI_WOUT+352(%rdi)
	movdqa %xmm10, %xmm0
	paddd SHANI_K+96(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm4, %xmm3
	movdqa SHANI_OUT_S0_6(%rdi), %xmm12
	movdqa %xmm15, %xmm13
	palignr $4, SHANI_WOUT+576(%rdi), %xmm13
	paddd %xmm13, %xmm12
	sha256msg2 %xmm15, %xmm12
	movdqa %xmm12, SHANI_WOUT+608(%rdi)
	movdqa %xmm12, %xmm0
	paddd SHANI_K+96(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm6, %xmm5
	movdqa SHANI_OUT_S0_6(%rdi), %xmm14
	movdqa %xmm11, %xmm13
	palignr $4, SHANI_WOUT+832(%rdi), %xmm13
	paddd %xmm13, %xmm14
	sha256msg2 %xmm11, %xmm14
	movdqa %xmm14, SHANI_WOUT+864(%rdi)
	movdqa %xmm14, %xmm0
	paddd SHANI_K+96(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm8, %xmm7
	movdqa SHANI_WOUT+48(%rdi), %xmm15
	sha256msg1 SHANI_WOUT+64(%rdi), %xmm15
	movdqa %xmm9, %xmm13
	palignr $4, SHANI_WOUT+80(%rdi), %xmm13
	paddd %xmm13, %xmm15
	sha256msg2 %xmm9, %xmm15
	movdqa %xmm15, SHANI_WOUT+112(%rdi)
	movdqa %xmm15, %xmm0
	paddd SHANI_K+112(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm2, %xmm1
	movdqa SHANI_WOUT+304(%rdi), %xmm11
	sha256msg1 SHANI_WOUT+320(%rdi), %xmm11
	movdqa %xmm10, %xmm13
	palignr $4, SHANI_WOUT+336(%rdi), %xmm13
	paddd %xmm13, %xmm11
	sha256msg2 %xmm10, %xmm11
	movdqa %xmm11, SHANI_WOUT+368(%rdi)
	movdqa %xmm11, %xmm0
	paddd SHANI_K+112(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm4, %xmm3
	movdqa SHANI_WOUT+560(%rdi), %xmm9
	sha256msg1 SHANI_WOUT+576(%rdi), %xmm9
	movdqa %xmm12, %xmm13
	palignr $4, SHANI_WOUT+592(%rdi), %xmm13
	paddd %xmm13, %xmm9
	sha256msg2 %xmm12, %xmm9
	movdqa %xmm9, SHANI_WOUT+624(%rdi)
	movdqa %xmm9, %xmm0
	paddd SHANI_K+112(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm6, %xmm5
	movdqa SHANI_WOUT+816(%rdi), %xmm10
	sha256msg1 SHANI_WOUT+832(%rdi), %xmm10
	movdqa %xmm14, %xmm13
	palignr $4, SHANI_WOUT+848(%rdi), %xmm13
	paddd %xmm13, %xmm10
	sha256msg2 %xmm14, %xmm10
	movdqa %xmm10, SHANI_WOUT+880(%rdi)
	movdqa %xmm10, %xmm0
	paddd SHANI_K+112(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm8, %xmm7
	movdqa SHANI_WOUT+64(%rdi), %xmm12
	sha256msg1 SHANI_WOUT+80(%rdi), %xmm12
	movdqa %xmm15, %xmm13
	palignr $4, SHANI_WOUT+96(%rdi), %xmm13
	paddd %xmm13, %xmm12
	sha256msg2 %xmm15, %xmm12
	movdqa %xmm12, SHANI_WOUT+128(%rdi)
	movdqa %xmm12, %xmm0
	paddd SHANI_K+128(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm2, %xmm1
	movdqa SHANI_WOUT+320(%rdi), %xmm14
	sha256msg1 SHANI_WOUT+336(%rdi), %xmm14
	movdqa %xmm11, %xmm13
	palignr $4, SHANI_WOUT+352(%rdi), %xmm13
	paddd %xmm13, %xmm14
	sha256msg2 %xmm11, %xmm14
	movdqa %xmm14, SHANI_WOUT+384(%rdi)
	movdqa %xmm14, %xmm0
	paddd SHANI_K+128(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm4, %xmm3
	movdqa SHANI_WOUT+576(%rdi), %xmm15
	sha256msg1 SHANI_WOUT+592(%rdi), %xmm15
	movdqa %xmm9, %xmm13
	palignr $4, SHANI_WOUT+608(%rdi), %xmm13
	paddd %xmm13, %xmm15
	sha256msg2 %xmm9, %xmm15
	movdqa %xmm15, SHANI_WOUT+640(%rdi)
	movdqa %xmm15, %xmm0
	paddd SHANI_K+128(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm6, %xmm5
	movdqa SHANI_WOUT+832(%rdi), %xmm11
	sha256msg1 SHANI_WOUT+848(%rdi), %xmm11
	movdqa %xmm10, %xmm13
	palignr $4, SHANI_WOUT+864(%rdi), %xmm13
	paddd %xmm13, %xmm11
	sha256msg2 %xmm10, %xmm11
	movdqa %xmm11, SHANI_WOUT+896(%rdi)
	movdqa %xmm11, %xmm0
	paddd SHANI_K+128(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm8, %xmm7
	movdqa SHANI_WOUT+80(%rdi), %xmm9
	sha256msg1 SHANI_WOUT+96(%rdi), %xmm9
	movdqa %xmm12, %xmm13
	palignr $4, SHANI_WOUT+112(%rdi), %xmm13
	paddd %xmm13, %xmm9
	sha256msg2 %xmm12, %xmm9
	movdqa %xmm9, SHANI_WOUT+144(%rdi)
	movdqa %xmm9, %xmm0
	paddd SHANI_K+144(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm2, %xmm1
	movdqa SHANI_WOUT+336(%rdi), %xmm10
	sha256msg1 SHANI_WOUT+352(%rdi), %xmm10
	movdqa %xmm14, %xmm13
	palignr $4, SHANI_WOUT+368(%rdi), %xmm13
	paddd %xmm13, %xmm10
	sha256msg2 %xmm14, %xmm10
	movdqa %xmm10, SHANI_WOUT+400(%rdi)
	movdqa %xmm10, %xmm0
	paddd SHANI_K+144(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm4, %xmm3
	movdqa SHANI_WOUT+592(%rdi), %xmm12
	sha256msg1 SHANI_WOUT+608(%rdi), %xmm12
	movdqa %xmm15, %xmm13
	palignr $4, SHANI_WOUT+624(%rdi), %xmm13
	paddd %xmm13, %xmm12
	sha256msg2 %xmm15, %xmm12
	movdqa %xmm12, SHANI_WOUT+656(%rdi)
	movdqa %xmm12, %xmm0
	paddd SHANI_K+144(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm6, %xmm5
	movdqa SHANI_WOUT+848(%rdi), %xmm14
	sha256msg1 SHANI_WOUT+864(%rdi), %xmm14
	movdqa %xmm11, %xmm13
	palignr $4, SHANI_WOUT+880(%rdi), %xmm13
	paddd %xmm13, %xmm14
	sha256msg2 %xmm11, %xmm14
	movdqa %xmm14, SHANI_WOUT+912(%rdi)
	movdqa %xmm14, %xmm0
	paddd SHANI_K+144(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm8, %xmm7
	movdqa SHANI_WOUT+96(%rdi), %xmm15
	sha256msg1 SHANI_WOUT+112(%rdi), %xmm15
	movdqa %xmm9, %xmm13
	palignr $4, SHANI_WOUT+128(%rdi), %xmm13
	paddd %xmm13, %xmm15
	sha256msg2 %xmm9, %xmm15
	movdqa %xmm15, SHANI_WOUT+160(%rdi)
	movdqa %xmm15, %xmm0
	paddd SHANI_K+160(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm2, %xmm1
	movdqa SHANI_WOUT+352(%rdi), %xmm11
	sha256msg1 SHANI_WOUT+368(%rdi), %xmm11
	movdqa %xmm10, %xmm13
	palignr $4, SHANI_WOUT+384(%rdi), %xmm13
	paddd %xmm13, %xmm11
	sha256msg2 %xmm10, %xmm11
	movdqa %xmm11, SHANI_WOUT+416(%rdi)
	movdqa %xmm11, %xmm0
	paddd SHANI_K+160(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm4, %xmm3
	movdqa SHANI_WOUT+608(%rdi), %xmm9
	sha256msg1 SHANI_WOUT+624(%rdi), %xmm9
	movdqa %xmm12, %xmm13
	palignr $4, SHANI_WOUT+640(%rdi), %xmm13
	paddd %xmm13, %xmm9
	sha256msg2 %xmm12, %xmm9
	movdqa %xmm9, SHANI_WOUT+672(%rdi)
	movdqa %xmm9, %xmm0
	paddd SHANI_K+160(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm6, %xmm5
	movdqa SHANI_WOUT+864(%rdi), %xmm10
	sha256msg1 SHANI_WOUT+880(%rdi), %xmm10
	movdqa %xmm14, %xmm13
	palignr $4, SHANI_WOUT+896(%rdi), %xmm13
	paddd %xmm13, %xmm10
	sha256msg2 %xmm14, %xmm10
	movdqa %xmm10, SHANI_WOUT+928(%rdi)
	movdqa %xmm10, %xmm0
	paddd SHANI_K+160(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm8, %xmm7
	movdqa SHANI_WOUT+112(%rdi), %xmm12
	sha256msg1 SHANI_WOUT+128(%rdi), %xmm12
	movdqa %xmm15, %xmm13
	palignr $4, SHANI_WOUT+144(%rdi), %xmm13
	paddd %xmm13, %xmm12
	sha256msg2 %xmm15, %xmm12
	movdqa %xmm12, SHANI_WOUT+176(%rdi)
	movdqa %xmm12, %xmm0
	paddd SHANI_K+176(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm2, %xmm1
	movdqa SHANI_WOUT+368(%rdi), %xmm14
	sha256msg1 SHANI_WOUT+384(%rdi), %xmm14
	movdqa %xmm11, %xmm13
	palignr $4, SHANI_WOUT+400(%rdi), %xmm13
	paddd %xmm13, %xmm14
	sha256msg2 %xmm11, %xmm14
	movdqa %xmm14, SHANI_WOUT+432(%rdi)
	movdqa %xmm14, %xmm0
	paddd SHANI_K+176(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm4, %xmm3
	movdqa SHANI_WOUT+624(%rdi), %xmm15
	sha256msg1 SHANI_WOUT+640(%rdi), %xmm15
	movdqa %xmm9, %xmm13
	palignr $4, SHANI_WOUT+656(%rdi), %xmm13
	paddd %xmm13, %xmm15
	sha256msg2 %xmm9, %xmm15
	movdqa %xmm15, SHANI_WOUT+688(%rdi)
	movdqa %xmm15, %xmm0
	paddd SHANI_K+176(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm6, %xmm5
	movdqa SHANI_WOUT+880(%rdi), %xmm11
	sha256msg1 SHANI_WOUT+896(%rdi), %xmm11
	movdqa %xmm10, %xmm13
	palignr $4, SHANI_WOUT+912(%rdi), %xmm13
	paddd %xmm13, %xmm11
	sha256msg2 %xmm10, %xmm11
	movdqa %xmm11, SHANI_WOUT+944(%rdi)
	movdqa %xmm11, %xmm0
	paddd SHANI_K+176(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm8, %xmm7
	movdqa SHANI_WOUT+128(%rdi), %xmm9
	sha256msg1 SHANI_WOUT+144(%rdi), %xmm9
	movdqa %xmm12, %xmm13
	palignr $4, SHANI_WOUT+160(%rdi), %xmm13
	paddd %xmm13, %xmm9
	sha256msg2 %xmm12, %xmm9
	movdqa %xmm9, SHANI_WOUT+192(%rdi)
	movdqa %xmm9, %xmm0
	paddd SHANI_K+192(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm2, %xmm1
	movdqa SHANI_WOUT+384(%rdi), %xmm10
	sha256msg1 SHANI_WOUT+400(%rdi), %xmm10
	movdqa %xmm14, %xmm13
	palignr $4, SHANI_WOUT+416(%rdi), %xmm13
	paddd %xmm13, %xmm10
	sha256msg2 %xmm14, %xmm10
	movdqa %xmm10, SHANI_WOUT+448(%rdi)
	movdqa %xmm10, %xmm0
	paddd SHANI_K+192(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm4, %xmm3
	movdqa SHANI_WOUT+640(%rdi), %xmm12
	sha256msg1 SHANI_WOUT+656(%rdi), %xmm12
	movdqa %xmm15, %xmm13
	palignr $4, SHANI_WOUT+672(%rdi), %xmm13
	paddd %xmm13, %xmm12
	sha256msg2 %xmm15, %xmm12
	movdqa %xmm12, SHANI_WOUT+704(%rdi)
	movdqa %xmm12, %xmm0
	paddd SHANI_K+192(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm6, %xmm5
	movdqa SHANI_WOUT+896(%rdi), %xmm14
	sha256msg1 SHANI_WOUT+912(%rdi), %xmm14
	movdqa %xmm11, %xmm13
	palignr $4, SHANI_WOUT+928(%rdi), %xmm13
	paddd %xmm13, %xmm14
	sha256msg2 %xmm11, %xmm14
	movdqa %xmm14, SHANI_WOUT+960(%rdi)
	movdqa %xmm14, %xmm0
	paddd SHANI_K+192(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm8, %xmm7
	movdqa SHANI_WOUT+144(%rdi), %xmm15
	sha256msg1 SHANI_WOUT+160(%rdi), %xmm15
	movdqa %xmm9, %xmm13
	palignr $4, SHANI_WOUT+176(%rdi), %xmm13
	paddd %xmm13, %xmm15
	sha256msg2 %xmm9, %xmm15
	movdqa %xmm15, SHANI_WOUT+208(%rdi)
	movdqa %xmm15, %xmm0
	paddd SHANI_K+208(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm2, %xmm1
	movdqa SHANI_WOUT+400(%rdi), %xmm11
	sha256msg1 SHANI_WOUT+416(%rdi), %xmm11
	movdqa %xmm10, %xmm13
	palignr $4, SHANI_WOUT+432(%rdi), %xmm13
	paddd %xmm13, %xmm11
	sha256msg2 %xmm10, %xmm11
	movdqa %xmm11, SHANI_WOUT+464(%rdi)
	movdqa %xmm11, %xmm0
	paddd SHANI_K+208(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm4, %xmm3
	movdqa SHANI_WOUT+656(%rdi), %xmm9
	sha256msg1 SHANI_WOUT+672(%rdi), %xmm9
	movdqa %xmm12, %xmm13
	palignr $4, SHANI_WOUT+688(%rdi), %xmm13
	paddd %xmm13, %xmm9
	sha256msg2 %xmm12, %xmm9
	movdqa %xmm9, SHANI_WOUT+720(%rdi)
	movdqa %xmm9, %xmm0
	paddd SHANI_K+208(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm6, %xmm5
	movdqa SHANI_WOUT+912(%rdi), %xmm10
	sha256msg1 SHANI_WOUT+928(%rdi), %xmm10
	movdqa %xmm14, %xmm13
	palignr $4, SHANI_WOUT+944(%rdi), %xmm13
	paddd %xmm13, %xmm10
	sha256msg2 %xmm14, %xmm10
	movdqa %xmm10, SHANI_WOUT+976(%rdi)
	movdqa %xmm10, %xmm0
	paddd SHANI_K+208(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm8, %xmm7
	movdqa SHANI_WOUT+160(%rdi), %xmm12
	sha256msg1 SHANI_WOUT+176(%rdi), %xmm12
	movdqa %xmm15, %xmm13
	palignr $4, SHANI_WOUT+192(%rdi), %xmm13
	paddd %xmm13, %xmm12
	sha256msg2 %xmm15, %xmm12
	movdqa %xmm12, %xmm0
	paddd SHANI_K+224(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm2, %xmm1
	movdqa SHANI_WOUT+416(%rdi), %xmm14
	sha256msg1 SHANI_WOUT+432(%rdi), %xmm14
	movdqa %xmm11, %xmm13
	palignr $4, SHANI_WOUT+448(%rdi), %xmm13
	paddd %xmm13, %xmm14
	sha256msg2 %xmm11, %xmm14
	movdqa %xmm14, %xmm0
	paddd SHANI_K+224(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm4, %xmm3
	movdqa SHANI_WOUT+672(%rdi), %xmm15
	sha256msg1 SHANI_WOUT+688(%rdi), %xmm15
	movdqa %xmm9, %xmm13
	palignr $4, SHANI_WOUT+704(%rdi), %xmm13
	paddd %xmm13, %xmm15
	sha256msg2 %xmm9, %xmm15
	movdqa %xmm15, %xmm0
	paddd SHANI_K+224(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm6, %xmm5
	movdqa SHANI_WOUT+928(%rdi), %xmm11
	sha256msg1 SHANI_WOUT+944(%rdi), %xmm11
	movdqa %xmm10, %xmm13
	palignr $4, SHANI_WOUT+960(%rdi), %xmm13
	paddd %xmm13, %xmm11
	sha256msg2 %xmm10, %xmm11
	movdqa %xmm11, %xmm0
	paddd SHANI_K+224(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm8, %xmm7
// Round 60: W60 from msg1/msg2 (lanes 1..3 unused), then its new e.
	movdqa SHANI_WOUT+176(%rdi), %xmm9
	sha256msg1 SHANI_WOUT+192(%rdi), %xmm9
	movdqa %xmm12, %xmm13
	palignr $4, SHANI_WOUT+208(%rdi), %xmm13
	paddd %xmm13, %xmm9
	sha256msg2 %xmm12, %xmm9
	paddd SHANI_K+240(%rdi), %xmm9
	movdqa %xmm9, %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	movdqa SHANI_WOUT+432(%rdi), %xmm9
	sha256msg1 SHANI_WOUT+448(%rdi), %xmm9
	movdqa %xmm14, %xmm13
	palignr $4, SHANI_WOUT+464(%rdi), %xmm13
	paddd %xmm13, %xmm9
	sha256msg2 %xmm14, %xmm9
	paddd SHANI_K+240(%rdi), %xmm9
	movdqa %xmm9, %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	movdqa SHANI_WOUT+688(%rdi), %xmm9
	sha256msg1 SHANI_WOUT+704(%rdi), %xmm9
	movdqa %xmm15, %xmm13
	palignr $4, SHANI_WOUT+720(%rdi), %xmm13
	paddd %xmm13, %xmm9
	sha256msg2 %xmm15, %xmm9
	paddd SHANI_K+240(%rdi), %xmm9
	movdqa %xmm9, %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	movdqa SHANI_WOUT+944(%rdi), %xmm9
	sha256msg1 SHANI_WOUT+960(%rdi), %xmm9
	movdqa %xmm11, %xmm13
	palignr $4, SHANI_WOUT+976(%rdi), %xmm13
	paddd %xmm13, %xmm9
	sha256msg2 %xmm11, %xmm9
	paddd SHANI_K+240(%rdi), %xmm9
	movdqa %xmm9, %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
// H7 of the four nonces side by side; lanes whose word 7 <= limit set mask bits.
	punpckldq %xmm4, %xmm2
	punpckldq %xmm8, %xmm6
	punpcklqdq %xmm6, %xmm2
	paddd SHANI_IV7(%rdi), %xmm2
	pshufb SHANI_BSWAP(%rdi), %xmm2
	movdqa SHANI_LIMIT(%rdi), %xmm4
	pmaxud %xmm2, %xmm4
	pcmpeqd SHANI_LIMIT(%rdi), %xmm4
	movmskps %xmm4, %eax
	movb %al, (%rcx)
	add $4, %esi
	inc %rcx
	dec %edx
	jnz .Lvorn_shani_scan_group
	ret
#if defined(__ELF__)
	.size vorn_shani_scan, .-vorn_shani_scan
#endif

	.globl vorn_shani_scan_avx
#if defined(__ELF__)
	.type vorn_shani_scan_avx, @function
#endif
	.p2align 5
vorn_shani_scan_avx:
	vzeroupper
.Lvorn_shani_scan_avx_group:
// Inner hash from round 4: state and W16..W19 for each nonce.
	lea 0(%rsi), %eax
	bswap %eax
	mov %eax, %r8d
	mov %eax, %r9d
	ror $7, %r8d
	ror $18, %r9d
	xor %r9d, %r8d
	mov %eax, %r9d
	shr $3, %r9d
	xor %r9d, %r8d
	shl $32, %rax
	or %r8, %rax
	movq %rax, %xmm13
	pshufd $0x66, %xmm13, %xmm1
	paddd SHANI_ABEF3(%rdi), %xmm1
	movdqa SHANI_CDGH3(%rdi), %xmm2
	pshufd $0x4a, %xmm13, %xmm9
	paddd SHANI_W16(%rdi), %xmm9
	movdqa %xmm9, SHANI_WIN+64(%rdi)
	lea 1(%rsi), %eax
	bswap %eax
	mov %eax, %r8d
	mov %eax, %r9d
	ror $7, %r8d
	ror $18, %r9d
	xor %r9d, %r8d
	mov %eax, %r9d
	shr $3, %r9d
	xor %r9d, %r8d
	shl $32, %rax
	or %r8, %rax
	movq %rax, %xmm13
	pshufd $0x66, %xmm13, %xmm3
	paddd SHANI_ABEF3(%rdi), %xmm3
	movdqa SHANI_CDGH3(%rdi), %xmm4
	pshufd $0x4a, %xmm13, %xmm10
	paddd SHANI_W16(%rdi), %xmm10
	movdqa %xmm10, SHANI_WIN+320(%rdi)
	lea 2(%rsi), %eax
	bswap %eax
	mov %eax, %r8d
	mov %eax, %r9d
	ror $7, %r8d
	ror $18, %r9d
	xor %r9d, %r8d
	mov %eax, %r9d
	shr $3, %r9d
	xor %r9d, %r8d
	shl $32, %rax
	or %r8, %rax
	movq %rax, %xmm13
	pshufd $0x66, %xmm13, %xmm5
	paddd SHANI_ABEF3(%rdi), %xmm5
	movdqa SHANI_CDGH3(%rdi), %xmm6
	pshufd $0x4a, %xmm13, %xmm11
	paddd SHANI_W16(%rdi), %xmm11
	movdqa %xmm11, SHANI_WIN+576(%rdi)
	lea 3(%rsi), %eax
	bswap %eax
	mov %eax, %r8d
	mov %eax, %r9d
	ror $7, %r8d
	ror $18, %r9d
	xor %r9d, %r8d
	mov %eax, %r9d
	shr $3, %r9d
	xor %r9d, %r8d
	shl $32, %rax
	or %r8, %rax
	movq %rax, %xmm13
	pshufd $0x66, %xmm13, %xmm7
	paddd SHANI_ABEF3(%rdi), %xmm7
	movdqa SHANI_CDGH3(%rdi), %xmm8
	pshufd $0x4a, %xmm13, %xmm12
	paddd SHANI_W16(%rdi), %xmm12
	movdqa %xmm12, SHANI_WIN+832(%rdi)
	movq SHANI_KW_IN(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	movq SHANI_KW_IN+16(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm2, %xmm1
	movq SHANI_KW_IN(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	movq SHANI_KW_IN+16(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm4, %xmm3
	movq SHANI_KW_IN(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	movq SHANI_KW_IN+16(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm6, %xmm5
	movq SHANI_KW_IN(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
	movq SHANI_KW_IN+16(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm8, %xmm7
	movq SHANI_KW_IN+32(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	movq SHANI_KW_IN+48(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm2, %xmm1
	movq SHANI_KW_IN+32(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	movq SHANI_KW_IN+48(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm4, %xmm3
	movq SHANI_KW_IN+32(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	movq SHANI_KW_IN+48(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm6, %xmm5
	movq SHANI_KW_IN+32(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
	movq SHANI_KW_IN+48(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm8, %xmm7
	movq SHANI_KW_IN+64(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	movq SHANI_KW_IN+80(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm2, %xmm1
	movq SHANI_KW_IN+64(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	movq SHANI_KW_IN+80(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm4, %xmm3
	movq SHANI_KW_IN+64(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	movq SHANI_KW_IN+80(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm6, %xmm5
	movq SHANI_KW_IN+64(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
	movq SHANI_KW_IN+80(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm8, %xmm7
	movdqa %xmm9, %xmm0
	paddd SHANI_K+64(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm2, %xmm1
	movdqa %xmm10, %xmm0
	paddd SHANI_K+64(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm4, %xmm3
	movdqa %xmm11, %xmm0
	paddd SHANI_K+64(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm6, %xmm5
	movdqa %xmm12, %xmm0
	paddd SHANI_K+64(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm8, %xmm7
	movdqa SHANI_X5(%rdi), %xmm13
	sha256msg2 %xmm9, %xmm13
	movdqa %xmm13, SHANI_WIN+80(%rdi)
	vpaddd SHANI_K+80(%rdi), %xmm13, %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm2, %xmm1
	movdqa SHANI_X5(%rdi), %xmm14
	sha256msg2 %xmm10, %xmm14
	movdqa %xmm14, SHANI_WIN+336(%rdi)
	vpaddd SHANI_K+80(%rdi), %xmm14, %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm4, %xmm3
	movdqa SHANI_X5(%rdi), %xmm15
	sha256msg2 %xmm11, %xmm15
	movdqa %xmm15, SHANI_WIN+592(%rdi)
	vpaddd SHANI_K+80(%rdi), %xmm15, %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm6, %xmm5
	movdqa SHANI_X5(%rdi), %xmm9
	sha256msg2 %xmm12, %xmm9
	movdqa %xmm9, SHANI_WIN+848(%rdi)
	vpaddd SHANI_K+80(%rdi), %xmm9, %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm8, %xmm7
	movdqa SHANI_IN_S0_6(%rdi), %xmm10
	vpalignr $4, SHANI_WIN+64(%rdi), %xmm13, %xmm11
	paddd %xmm11, %xmm10
	sha256msg2 %xmm13, %xmm10
	movdqa %xmm10, SHANI_WIN+96(%rdi)
	vpaddd SHANI_K+96(%rdi), %xmm10, %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm2, %xmm1
	movdqa SHANI_IN_S0_6(%rdi), %xmm12
	vpalignr $4, SHANI_WIN+320(%rdi), %xmm14, %xmm11
	paddd %xmm11, %xmm12
	sha256msg2 %xmm14, %xmm12
	movdqa %xmm12, SHANI_WIN+352(%rdi)
	vpaddd SHANI_K+96(%rdi), %xmm12, %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm4, %xmm3
	movdqa SHANI_IN_S0_6(%rdi), %xmm13
	vpalignr $4, SHANI_WIN+576(%rdi), %xmm15, %xmm11
	paddd %xmm11, %xmm13
	sha256msg2 %xmm15, %xmm13
	movdqa %xmm13, SHANI_WIN+608(%rdi)
	vpaddd SHANI_K+96(%rdi), %xmm13, %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm6, %xmm5
	movdqa SHANI_IN_S0_6(%rdi), %xmm14
	vpalignr $4, SHANI_WIN+832(%rdi), %xmm9, %xmm11
	paddd %xmm11, %xmm14
	sha256msg2 %xmm9, %xmm14
	movdqa %xmm14, SHANI_WIN+864(%rdi)
	vpaddd SHANI_K+96(%rdi), %xmm14, %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm8, %xmm7
	movdqa SHANI_IN_S0_7(%rdi), %xmm15
	vpalignr $4, SHANI_WIN+80(%rdi), %xmm10, %xmm11
	paddd %xmm11, %xmm15
	sha256msg2 %xmm10, %xmm15
	movdqa %xmm15, SHANI_WIN+112(%rdi)
	vpaddd SHANI_K+112(%rdi), %xmm15, %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm2, %xmm1
	movdqa SHANI_IN_S0_7(%rdi), %xmm9
	vpalignr $4, SHANI_WIN+336(%rdi), %xmm12, %xmm11
	paddd %xmm11, %xmm9
	sha256msg2 %xmm12, %xmm9
	movdqa %xmm9, SHANI_WIN+368(%rdi)
	vpaddd SHANI_K+112(%rdi), %xmm9, %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm4, %xmm3
	movdqa SHANI_IN_S0_7(%rdi), %xmm10
	vpalignr $4, SHANI_WIN+592(%rdi), %xmm13, %xmm11
	paddd %xmm11, %xmm10
	sha256msg2 %xmm13, %xmm10
	movdqa %xmm10, SHANI_WIN+624(%rdi)
	vpaddd SHANI_K+112(%rdi), %xmm10, %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm6, %xmm5
	movdqa SHANI_IN_S0_7(%rdi), %xmm12
	vpalignr $4, SHANI_WIN+848(%rdi), %xmm14, %xmm11
	paddd %xmm11, %xmm12
	sha256msg2 %xmm14, %xmm12
	movdqa %xmm12, SHANI_WIN+880(%rdi)
	vpaddd SHANI_K+112(%rdi), %xmm12, %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm8, %xmm7
	movdqa SHANI_WIN+64(%rdi), %xmm13
	sha256msg1 SHANI_WIN+80(%rdi), %xmm13
	vpalignr $4, SHANI_WIN+96(%rdi), %xmm15, %xmm11
	paddd %xmm11, %xmm13
	sha256msg2 %xmm15, %xmm13
	movdqa %xmm13, SHANI_WIN+128(%rdi)
	vpaddd SHANI_K+128(%rdi), %xmm13, %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm2, %xmm1
	movdqa SHANI_WIN+320(%rdi), %xmm14
	sha256msg1 SHANI_WIN+336(%rdi), %xmm14
	vpalignr $4, SHANI_WIN+352(%rdi), %xmm9, %xmm11
	paddd %xmm11, %xmm14
	sha256msg2 %xmm9, %xmm14
	movdqa %xmm14, SHANI_WIN+384(%rdi)
	vpaddd SHANI_K+128(%rdi), %xmm14, %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm4, %xmm3
	movdqa SHANI_WIN+576(%rdi), %xmm15
	sha256msg1 SHANI_WIN+592(%rdi), %xmm15
	vpalignr $4, SHANI_WIN+608(%rdi), %xmm10, %xmm11
	paddd %xmm11, %xmm15
	sha256msg2 %xmm10, %xmm15
	movdqa %xmm15, SHANI_WIN+640(%rdi)
	vpaddd SHANI_K+128(%rdi), %xmm15, %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm6, %xmm5
	movdqa SHANI_WIN+832(%rdi), %xmm9
	sha256msg1 SHANI_WIN+848(%rdi), %xmm9
	vpalignr $4, SHANI_WIN+864(%rdi), %xmm12, %xmm11
	paddd %xmm11, %xmm9
	sha256msg2 %xmm12, %xmm9
	movdqa %xmm9, SHANI_WIN+896(%rdi)
	vpaddd SHANI_K+128(%rdi), %xmm9, %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm8, %xmm7
	movdqa SHANI_WIN+80(%rdi), %xmm10
	sha256msg1 SHANI_WIN+96(%rdi), %xmm10
	vpalignr $4, SHANI_WIN+112(%rdi), %xmm13, %xmm11
	paddd %xmm11, %xmm10
	sha256msg2 %xmm13, %xmm10
	movdqa %xmm10, SHANI_WIN+144(%rdi)
	vpaddd SHANI_K+144(%rdi), %xmm10, %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm2, %xmm1
	movdqa SHANI_WIN+336(%rdi), %xmm12
	sha256msg1 SHANI_WIN+352(%rdi), %xmm12
	vpalignr $4, SHANI_WIN+368(%rdi), %xmm14, %xmm11
	paddd %xmm11, %xmm12
	sha256msg2 %xmm14, %xmm12
	movdqa %xmm12, SHANI_WIN+400(%rdi)
	vpaddd SHANI_K+144(%rdi), %xmm12, %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm4, %xmm3
	movdqa SHANI_WIN+592(%rdi), %xmm13
	sha256msg1 SHANI_WIN+608(%rdi), %xmm13
	vpalignr $4, SHANI_WIN+624(%rdi), %xmm15, %xmm11
	paddd %xmm11, %xmm13
	sha256msg2 %xmm15, %xmm13
	movdqa %xmm13, SHANI_WIN+656(%rdi)
	vpaddd SHANI_K+144(%rdi), %xmm13, %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm6, %xmm5
	movdqa SHANI_WIN+848(%rdi), %xmm14
	sha256msg1 SHANI_WIN+864(%rdi), %xmm14
	vpalignr $4, SHANI_WIN+880(%rdi), %xmm9, %xmm11
	paddd %xmm11, %xmm14
	sha256msg2 %xmm9, %xmm14
	movdqa %xmm14, SHANI_WIN+912(%rdi)
	vpaddd SHANI_K+144(%rdi), %xmm14, %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm8, %xmm7
	movdqa SHANI_WIN+96(%rdi), %xmm15
	sha256msg1 SHANI_WIN+112(%rdi), %xmm15
	vpalignr $4, SHANI_WIN+128(%rdi), %xmm10, %xmm11
	paddd %xmm11, %xmm15
	sha256msg2 %xmm10, %xmm15
	movdqa %xmm15, SHANI_WIN+160(%rdi)
	vpaddd SHANI_K+160(%rdi), %xmm15, %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm2, %xmm1
	movdqa SHANI_WIN+352(%rdi), %xmm9
	sha256msg1 SHANI_WIN+368(%rdi), %xmm9
	vpalignr $4, SHANI_WIN+384(%rdi), %xmm12, %xmm11
	paddd %xmm11, %xmm9
	sha256msg2 %xmm12, %xmm9
	movdqa %xmm9, SHANI_WIN+416(%rdi)
	vpaddd SHANI_K+160(%rdi), %xmm9, %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm4, %xmm3
	movdqa SHANI_WIN+608(%rdi), %xmm10
	sha256msg1 SHANI_WIN+624(%rdi), %xmm10
	vpalignr $4, SHANI_WIN+640(%rdi), %xmm13, %xmm11
	paddd %xmm11, %xmm10
	sha256msg2 %xmm13, %xmm10
	movdqa %xmm10, SHANI_WIN+672(%rdi)
	vpaddd SHANI_K+160(%rdi), %xmm10, %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm6, %xmm5
	movdqa SHANI_WIN+864(%rdi), %xmm12
	sha256msg1 SHANI_WIN+880(%rdi), %xmm12
	vpalignr $4, SHANI_WIN+896(%rdi), %xmm14, %xmm11
	paddd %xmm11, %xmm12
	sha256msg2 %xmm14, %xmm12
	movdqa %xmm12, SHANI_WIN+928(%rdi)
	vpaddd SHANI_K+160(%rdi), %xmm12, %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm8, %xmm7
	movdqa SHANI_WIN+112(%rdi), %xmm13
	sha256msg1 SHANI_WIN+128(%rdi), %xmm13
	vpalignr $4, SHANI_WIN+144(%rdi), %xmm15, %xmm11
	paddd %xmm11, %xmm13
	sha256msg2 %xmm15, %xmm13
	movdqa %xmm13, SHANI_WIN+176(%rdi)
	vpaddd SHANI_K+176(%rdi), %xmm13, %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm2, %xmm1
	movdqa SHANI_WIN+368(%rdi), %xmm14
	sha256msg1 SHANI_WIN+384(%rdi), %xmm14
	vpalignr $4, SHANI_WIN+400(%rdi), %xmm9, %xmm11
	paddd %xmm11, %xmm14
	sha256msg2 %xmm9, %xmm14
	movdqa %xmm14, SHANI_WIN+432(%rdi)
	vpaddd SHANI_K+176(%rdi), %xmm14, %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm4, %xmm3
	movdqa SHANI_WIN+624(%rdi), %xmm15
	sha256msg1 SHANI_WIN+640(%rdi), %xmm15
	vpalignr $4, SHANI_WIN+656(%rdi), %xmm10, %xmm11
	paddd %xmm11, %xmm15
	sha256msg2 %xmm10, %xmm15
	movdqa %xmm15, SHANI_WIN+688(%rdi)
	vpaddd SHANI_K+176(%rdi), %xmm15, %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm6, %xmm5
	movdqa SHANI_WIN+880(%rdi), %xmm9
	sha256msg1 SHANI_WIN+896(%rdi), %xmm9
	vpalignr $4, SHANI_WIN+912(%rdi), %xmm12, %xmm11
	paddd %xmm11, %xmm9
	sha256msg2 %xmm12, %xmm9
	movdqa %xmm9, SHANI_WIN+944(%rdi)
	vpaddd SHANI_K+176(%rdi), %xmm9, %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm8, %xmm7
	movdqa SHANI_WIN+128(%rdi), %xmm10
	sha256msg1 SHANI_WIN+144(%rdi), %xmm10
	vpalignr $4, SHANI_WIN+160(%rdi), %xmm13, %xmm11
	paddd %xmm11, %xmm10
	sha256msg2 %xmm13, %xmm10
	movdqa %xmm10, SHANI_WIN+192(%rdi)
	vpaddd SHANI_K+192(%rdi), %xmm10, %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm2, %xmm1
	movdqa SHANI_WIN+384(%rdi), %xmm12
	sha256msg1 SHANI_WIN+400(%rdi), %xmm12
	vpalignr $4, SHANI_WIN+416(%rdi), %xmm14, %xmm11
	paddd %xmm11, %xmm12
	sha256msg2 %xmm14, %xmm12
	movdqa %xmm12, SHANI_WIN+448(%rdi)
	vpaddd SHANI_K+192(%rdi), %xmm12, %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm4, %xmm3
	movdqa SHANI_WIN+640(%rdi), %xmm13
	sha256msg1 SHANI_WIN+656(%rdi), %xmm13
	vpalignr $4, SHANI_WIN+672(%rdi), %xmm15, %xmm11
	paddd %xmm11, %xmm13
	sha256msg2 %xmm15, %xmm13
	movdqa %xmm13, SHANI_WIN+704(%rdi)
	vpaddd SHANI_K+192(%rdi), %xmm13, %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm6, %xmm5
	movdqa SHANI_WIN+896(%rdi), %xmm14
	sha256msg1 SHANI_WIN+912(%rdi), %xmm14
	vpalignr $4, SHANI_WIN+928(%rdi), %xmm9, %xmm11
	paddd %xmm11, %xmm14
	sha256msg2 %xmm9, %xmm14
	movdqa %xmm14, SHANI_WIN+960(%rdi)
	vpaddd SHANI_K+192(%rdi), %xmm14, %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm8, %xmm7
	movdqa SHANI_WIN+144(%rdi), %xmm15
	sha256msg1 SHANI_WIN+160(%rdi), %xmm15
	vpalignr $4, SHANI_WIN+176(%rdi), %xmm10, %xmm11
	paddd %xmm11, %xmm15
	sha256msg2 %xmm10, %xmm15
	movdqa %xmm15, SHANI_WIN+208(%rdi)
	vpaddd SHANI_K+208(%rdi), %xmm15, %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm2, %xmm1
	movdqa SHANI_WIN+400(%rdi), %xmm9
	sha256msg1 SHANI_WIN+416(%rdi), %xmm9
	vpalignr $4, SHANI_WIN+432(%rdi), %xmm12, %xmm11
	paddd %xmm11, %xmm9
	sha256msg2 %xmm12, %xmm9
	movdqa %xmm9, SHANI_WIN+464(%rdi)
	vpaddd SHANI_K+208(%rdi), %xmm9, %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm4, %xmm3
	movdqa SHANI_WIN+656(%rdi), %xmm10
	sha256msg1 SHANI_WIN+672(%rdi), %xmm10
	vpalignr $4, SHANI_WIN+688(%rdi), %xmm13, %xmm11
	paddd %xmm11, %xmm10
	sha256msg2 %xmm13, %xmm10
	movdqa %xmm10, SHANI_WIN+720(%rdi)
	vpaddd SHANI_K+208(%rdi), %xmm10, %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm6, %xmm5
	movdqa SHANI_WIN+912(%rdi), %xmm12
	sha256msg1 SHANI_WIN+928(%rdi), %xmm12
	vpalignr $4, SHANI_WIN+944(%rdi), %xmm14, %xmm11
	paddd %xmm11, %xmm12
	sha256msg2 %xmm14, %xmm12
	movdqa %xmm12, SHANI_WIN+976(%rdi)
	vpaddd SHANI_K+208(%rdi), %xmm12, %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm8, %xmm7
	movdqa SHANI_WIN+160(%rdi), %xmm13
	sha256msg1 SHANI_WIN+176(%rdi), %xmm13
	vpalignr $4, SHANI_WIN+192(%rdi), %xmm15, %xmm11
	paddd %xmm11, %xmm13
	sha256msg2 %xmm15, %xmm13
	vpaddd SHANI_K+224(%rdi), %xmm13, %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm2, %xmm1
	movdqa SHANI_WIN+416(%rdi), %xmm14
	sha256msg1 SHANI_WIN+432(%rdi), %xmm14
	vpalignr $4, SHANI_WIN+448(%rdi), %xmm9, %xmm11
	paddd %xmm11, %xmm14
	sha256msg2 %xmm9, %xmm14
	vpaddd SHANI_K+224(%rdi), %xmm14, %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm4, %xmm3
	movdqa SHANI_WIN+672(%rdi), %xmm15
	sha256msg1 SHANI_WIN+688(%rdi), %xmm15
	vpalignr $4, SHANI_WIN+704(%rdi), %xmm10, %xmm11
	paddd %xmm11, %xmm15
	sha256msg2 %xmm10, %xmm15
	vpaddd SHANI_K+224(%rdi), %xmm15, %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm6, %xmm5
	movdqa SHANI_WIN+928(%rdi), %xmm9
	sha256msg1 SHANI_WIN+944(%rdi), %xmm9
	vpalignr $4, SHANI_WIN+960(%rdi), %xmm12, %xmm11
	paddd %xmm11, %xmm9
	sha256msg2 %xmm12, %xmm9
	vpaddd SHANI_K+224(%rdi), %xmm9, %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm8, %xmm7
	movdqa SHANI_WIN+176(%rdi), %xmm10
	sha256msg1 SHANI_WIN+192(%rdi), %xmm10
	vpalignr $4, SHANI_WIN+208(%rdi), %xmm13, %xmm11
	paddd %xmm11, %xmm10
	sha256msg2 %xmm13, %xmm10
	vpaddd SHANI_K+240(%rdi), %xmm10, %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm2, %xmm1
	movdqa SHANI_WIN+432(%rdi), %xmm12
	sha256msg1 SHANI_WIN+448(%rdi), %xmm12
	vpalignr $4, SHANI_WIN+464(%rdi), %xmm14, %xmm11
	paddd %xmm11, %xmm12
	sha256msg2 %xmm14, %xmm12
	vpaddd SHANI_K+240(%rdi), %xmm12, %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm4, %xmm3
	movdqa SHANI_WIN+688(%rdi), %xmm13
	sha256msg1 SHANI_WIN+704(%rdi), %xmm13
	vpalignr $4, SHANI_WIN+720(%rdi), %xmm15, %xmm11
	paddd %xmm11, %xmm13
	sha256msg2 %xmm15, %xmm13
	vpaddd SHANI_K+240(%rdi), %xmm13, %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm6, %xmm5
	movdqa SHANI_WIN+944(%rdi), %xmm14
	sha256msg1 SHANI_WIN+960(%rdi), %xmm14
	vpalignr $4, SHANI_WIN+976(%rdi), %xmm9, %xmm11
	paddd %xmm11, %xmm14
	sha256msg2 %xmm9, %xmm14
	vpaddd SHANI_K+240(%rdi), %xmm14, %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm8, %xmm7
// Digest = midstate + state: the outer W0..W7. Then outer groups 0..3.
	paddd SHANI_MID(%rdi), %xmm1
	paddd SHANI_MID+16(%rdi), %xmm2
	pshufd $0x1b, %xmm1, %xmm1
	pshufd $0xb1, %xmm2, %xmm2
	movdqa %xmm1, %xmm10
	pblendw $0xf0, %xmm2, %xmm10
	palignr $8, %xmm1, %xmm2
	movdqa %xmm10, SHANI_WOUT(%rdi)
	movdqa %xmm2, SHANI_WOUT+16(%rdi)
	movdqa %xmm10, %xmm0
	movdqa %xmm2, %xmm10
	movdqa SHANI_IV(%rdi), %xmm1
	movdqa SHANI_IV+16(%rdi), %xmm2
	paddd SHANI_K(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm2, %xmm1
	movdqa %xmm10, %xmm0
	paddd SHANI_K+16(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm2, %xmm1
	movdqa SHANI_WOUT+48(%rdi), %xmm10
	paddd SHANI_MID(%rdi), %xmm3
	paddd SHANI_MID+16(%rdi), %xmm4
	pshufd $0x1b, %xmm3, %xmm3
	pshufd $0xb1, %xmm4, %xmm4
	movdqa %xmm3, %xmm12
	pblendw $0xf0, %xmm4, %xmm12
	palignr $8, %xmm3, %xmm4
	movdqa %xmm12, SHANI_WOUT+256(%rdi)
	movdqa %xmm4, SHANI_WOUT+272(%rdi)
	movdqa %xmm12, %xmm0
	movdqa %xmm4, %xmm12
	movdqa SHANI_IV(%rdi), %xmm3
	movdqa SHANI_IV+16(%rdi), %xmm4
	paddd SHANI_K(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm4, %xmm3
	movdqa %xmm12, %xmm0
	paddd SHANI_K+16(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm4, %xmm3
	movdqa SHANI_WOUT+304(%rdi), %xmm12
	paddd SHANI_MID(%rdi), %xmm5
	paddd SHANI_MID+16(%rdi), %xmm6
	pshufd $0x1b, %xmm5, %xmm5
	pshufd $0xb1, %xmm6, %xmm6
	movdqa %xmm5, %xmm13
	pblendw $0xf0, %xmm6, %xmm13
	palignr $8, %xmm5, %xmm6
	movdqa %xmm13, SHANI_WOUT+512(%rdi)
	movdqa %xmm6, SHANI_WOUT+528(%rdi)
	movdqa %xmm13, %xmm0
	movdqa %xmm6, %xmm13
	movdqa SHANI_IV(%rdi), %xmm5
	movdqa SHANI_IV+16(%rdi), %xmm6
	paddd SHANI_K(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm6, %xmm5
	movdqa %xmm13, %xmm0
	paddd SHANI_K+16(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm6, %xmm5
	movdqa SHANI_WOUT+560(%rdi), %xmm13
	paddd SHANI_MID(%rdi), %xmm7
	paddd SHANI_MID+16(%rdi), %xmm8
	pshufd $0x1b, %xmm7, %xmm7
	pshufd $0xb1, %xmm8, %xmm8
	movdqa %xmm7, %xmm14
	pblendw $0xf0, %xmm8, %xmm14
	palignr $8, %xmm7, %xmm8
	movdqa %xmm14, SHANI_WOUT+768(%rdi)
	movdqa %xmm8, SHANI_WOUT+784(%rdi)
	movdqa %xmm14, %xmm0
	movdqa %xmm8, %xmm14
	movdqa SHANI_IV(%rdi), %xmm7
	movdqa SHANI_IV+16(%rdi), %xmm8
	paddd SHANI_K(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm8, %xmm7
	movdqa %xmm14, %xmm0
	paddd SHANI_K+16(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm8, %xmm7
	movdqa SHANI_WOUT+816(%rdi), %xmm14
	movq SHANI_KW_OUT(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	movq SHANI_KW_OUT+16(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm2, %xmm1
	movq SHANI_KW_OUT(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	movq SHANI_KW_OUT+16(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm4, %xmm3
	movq SHANI_KW_OUT(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	movq SHANI_KW_OUT+16(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm6, %xmm5
	movq SHANI_KW_OUT(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
	movq SHANI_KW_OUT+16(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm8, %xmm7
	movq SHANI_KW_OUT+32(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	movq SHANI_KW_OUT+48(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm2, %xmm1
	movq SHANI_KW_OUT+32(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	movq SHANI_KW_OUT+48(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm4, %xmm3
	movq SHANI_KW_OUT+32(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	movq SHANI_KW_OUT+48(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm6, %xmm5
	movq SHANI_KW_OUT+32(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
	movq SHANI_KW_OUT+48(%rdi), %xmm0
	sha256rnds2 %xmm0, %xmm8, %xmm7
// Outer groups 4..14.
	movdqa SHANI_WOUT(%rdi), %xmm15
	sha256msg1 SHANI_WOUT+16(%rdi), %xmm15
	sha256msg2 %xmm10, %xmm15
	movdqa %xmm15, SHANI_WOUT+64(%rdi)
	vpaddd SHANI_K+64(%rdi), %xmm15, %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm2, %xmm1
	movdqa SHANI_WOUT+256(%rdi), %xmm11
	sha256msg1 SHANI_WOUT+272(%rdi), %xmm11
	sha256msg2 %xmm12, %xmm11
	movdqa %xmm11, SHANI_WOUT+320(%rdi)
	vpaddd SHANI_K+64(%rdi), %xmm11, %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm4, %xmm3
	movdqa SHANI_WOUT+512(%rdi), %xmm9
	sha256msg1 SHANI_WOUT+528(%rdi), %xmm9
	sha256msg2 %xmm13, %xmm9
	movdqa %xmm9, SHANI_WOUT+576(%rdi)
	vpaddd SHANI_K+64(%rdi), %xmm9, %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm6, %xmm5
	movdqa SHANI_WOUT+768(%rdi), %xmm10
	sha256msg1 SHANI_WOUT+784(%rdi), %xmm10
	sha256msg2 %xmm14, %xmm10
	movdqa %xmm10, SHANI_WOUT+832(%rdi)
	vpaddd SHANI_K+64(%rdi), %xmm10, %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm8, %xmm7
	movdqa SHANI_WOUT+16(%rdi), %xmm12
	sha256msg1 SHANI_WOUT+32(%rdi), %xmm12
	vpalignr $4, SHANI_WOUT+48(%rdi), %xmm15, %xmm13
	paddd %xmm13, %xmm12
	sha256msg2 %xmm15, %xmm12
	movdqa %xmm12, SHANI_WOUT+80(%rdi)
	vpaddd SHANI_K+80(%rdi), %xmm12, %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm2, %xmm1
	movdqa SHANI_WOUT+272(%rdi), %xmm14
	sha256msg1 SHANI_WOUT+288(%rdi), %xmm14
	vpalignr $4, SHANI_WOUT+304(%rdi), %xmm11, %xmm13
	paddd %xmm13, %xmm14
	sha256msg2 %xmm11, %xmm14
	movdqa %xmm14, SHANI_WOUT+336(%rdi)
	vpaddd SHANI_K+80(%rdi), %xmm14, %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm4, %xmm3
	movdqa SHANI_WOUT+528(%rdi), %xmm15
	sha256msg1 SHANI_WOUT+544(%rdi), %xmm15
	vpalignr $4, SHANI_WOUT+560(%rdi), %xmm9, %xmm13
	paddd %xmm13, %xmm15
	sha256msg2 %xmm9, %xmm15
	movdqa %xmm15, SHANI_WOUT+592(%rdi)
	vpaddd SHANI_K+80(%rdi), %xmm15, %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm6, %xmm5
	movdqa SHANI_WOUT+784(%rdi), %xmm11
	sha256msg1 SHANI_WOUT+800(%rdi), %xmm11
	vpalignr $4, SHANI_WOUT+816(%rdi), %xmm10, %xmm13
	paddd %xmm13, %xmm11
	sha256msg2 %xmm10, %xmm11
	movdqa %xmm11, SHANI_WOUT+848(%rdi)
	vpaddd SHANI_K+80(%rdi), %xmm11, %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm8, %xmm7
	movdqa SHANI_OUT_S0_6(%rdi), %xmm9
	vpalignr $4, SHANI_WOUT+64(%rdi), %xmm12, %xmm13
	paddd %xmm13, %xmm9
	sha256msg2 %xmm12, %xmm9
	movdqa %xmm9, SHANI_WOUT+96(%rdi)
	vpaddd SHANI_K+96(%rdi), %xmm9, %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm2, %xmm1
	movdqa SHANI_OUT_S0_6(%rdi), %xmm10
	vpalignr $4, SHANI_WOUT+320(%rdi), %xmm14, %xmm13
	paddd %xmm13, %xmm10
	sha256msg2 %xmm14, %xmm10
	movdqa %xmm10, SHANI_WOUT+352(%rdi)
	vpaddd SHANI_K+96(%rdi), %xmm10, %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm4, %xmm3
	movdqa SHANI_OUT_S0_6(%rdi), %xmm12
	vpalignr $4, SHANI_WOUT+576(%rdi), %xmm15, %xmm13
	paddd %xmm13, %xmm12
	sha256msg2 %xmm15, %xmm12
	movdqa %xmm12, SHANI_WOUT+608(%rdi)
	vpaddd SHANI_K+96(%rdi), %xmm12, %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm6, %xmm5
	movdqa SHANI_OUT_S0_6(%rdi), %xmm14
	vpalignr $4, SHANI_WOUT+832(%rdi), %xmm11, %xmm13
	paddd %xmm13, %xmm14
	sha256msg2 %xmm11, %xmm14
	movdqa %xmm14, SHANI_WOUT+864(%rdi)
	vpaddd SHANI_K+96(%rdi), %xmm14, %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm8, %xmm7
	movdqa SHANI_WOUT+48(%rdi), %xmm15
	sha256msg1 SHANI_WOUT+64(%rdi), %xmm15
	vpalignr $4, SHANI_WOUT+80(%rdi), %xmm9, %xmm13
	paddd %xmm13, %xmm15
	sha256msg2 %xmm9, %xmm15
	movdqa %xmm15, SHANI_WOUT+112(%rdi)
	vpaddd SHANI_K+112(%rdi), %xmm15, %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm2, %xmm1
	movdqa SHANI_WOUT+304(%rdi), %xmm11
	sha256msg1 SHANI_WOUT+320(%rdi), %xmm11
	vpalignr $4, SHANI_WOUT+336(%rdi), %xmm10, %xmm13
	paddd %xmm13, %xmm11
	sha256msg2 %xmm10, %xmm11
	movdqa %xmm11, SHANI_WOUT+368(%rdi)
	vpaddd SHANI_K+112(%rdi), %xmm11, %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm4, %xmm3
	movdqa SHANI_WOUT+560(%rdi), %xmm9
	sha256msg1 SHANI_WOUT+576(%rdi), %xmm9
	vpalignr $4, SHANI_WOUT+592(%rdi), %xmm12, %xmm13
	paddd %xmm13, %xmm9
	sha256msg2 %xmm12, %xmm9
	movdqa %xmm9, SHANI_WOUT+624(%rdi)
	vpaddd SHANI_K+112(%rdi), %xmm9, %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm6, %xmm5
	movdqa SHANI_WOUT+816(%rdi), %xmm10
	sha256msg1 SHANI_WOUT+832(%rdi), %xmm10
	vpalignr $4, SHANI_WOUT+848(%rdi), %xmm14, %xmm13
	paddd %xmm13, %xmm10
	sha256msg2 %xmm14, %xmm10
	movdqa %xmm10, SHANI_WOUT+880(%rdi)
	vpaddd SHANI_K+112(%rdi), %xmm10, %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm8, %xmm7
	movdqa SHANI_WOUT+64(%rdi), %xmm12
	sha256msg1 SHANI_WOUT+80(%rdi), %xmm12
	vpalignr $4, SHANI_WOUT+96(%rdi), %xmm15, %xmm13
	paddd %xmm13, %xmm12
	sha256msg2 %xmm15, %xmm12
	movdqa %xmm12, SHANI_WOUT+128(%rdi)
	vpaddd SHANI_K+128(%rdi), %xmm12, %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm2, %xmm1
	movdqa SHANI_WOUT+320(%rdi), %xmm14
	sha256msg1 SHANI_WOUT+336(%rdi), %xmm14
	vpalignr $4, SHANI_WOUT+352(%rdi), %xmm11, %xmm13
	paddd %xmm13, %xmm14
	sha256msg2 %xmm11, %xmm14
	movdqa %xmm14, SHANI_WOUT+384(%rdi)
	vpaddd SHANI_K+128(%rdi), %xmm14, %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm4, %xmm3
	movdqa SHANI_WOUT+576(%rdi), %xmm15
	sha256msg1 SHANI_WOUT+592(%rdi), %xmm15
	vpalignr $4, SHANI_WOUT+608(%rdi), %xmm9, %xmm13
	paddd %xmm13, %xmm15
	sha256msg2 %xmm9, %xmm15
	movdqa %xmm15, SHANI_WOUT+640(%rdi)
	vpaddd SHANI_K+128(%rdi), %xmm15, %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm6, %xmm5
	movdqa SHANI_WOUT+832(%rdi), %xmm11
	sha256msg1 SHANI_WOUT+848(%rdi), %xmm11
	vpalignr $4, SHANI_WOUT+864(%rdi), %xmm10, %xmm13
	paddd %xmm13, %xmm11
	sha256msg2 %xmm10, %xmm11
	movdqa %xmm11, SHANI_WOUT+896(%rdi)
	vpaddd SHANI_K+128(%rdi), %xmm11, %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm8, %xmm7
	movdqa SHANI_WOUT+80(%rdi), %xmm9
	sha256msg1 SHANI_WOUT+96(%rdi), %xmm9
	vpalignr $4, SHANI_WOUT+112(%rdi), %xmm12, %xmm13
	paddd %xmm13, %xmm9
	sha256msg2 %xmm12, %xmm9
	movdqa %xmm9, SHANI_WOUT+144(%rdi)
	vpaddd SHANI_K+144(%rdi), %xmm9, %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm2, %xmm1
	movdqa SHANI_WOUT+336(%rdi), %xmm10
	sha256msg1 SHANI_WOUT+352(%rdi), %xmm10
	vpalignr $4, SHANI_WOUT+368(%rdi), %xmm14, %xmm13
	paddd %xmm13, %xmm10
	sha256msg2 %xmm14, %xmm10
	movdqa %xmm10, SHANI_WOUT+400(%rdi)
	vpaddd SHANI_K+144(%rdi), %xmm10, %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm4, %xmm3
	movdqa SHANI_WOUT+592(%rdi), %xmm12
	sha256msg1 SHANI_WOUT+608(%rdi), %xmm12
	vpalignr $4, SHANI_WOUT+624(%rdi), %xmm15, %xmm13
	paddd %xmm13, %xmm12
	sha256msg2 %xmm15, %xmm12
	movdqa %xmm12, SHANI_WOUT+656(%rdi)
	vpaddd SHANI_K+144(%rdi), %xmm12, %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm6, %xmm5
	movdqa SHANI_WOUT+848(%rdi), %xmm14
	sha256msg1 SHANI_WOUT+864(%rdi), %xmm14
	vpalignr $4, SHANI_WOUT+880(%rdi), %xmm11, %xmm13
	paddd %xmm13, %xmm14
	sha256msg2 %xmm11, %xmm14
	movdqa %xmm14, SHANI_WOUT+912(%rdi)
	vpaddd SHANI_K+144(%rdi), %xmm14, %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm8, %xmm7
	movdqa SHANI_WOUT+96(%rdi), %xmm15
	sha256msg1 SHANI_WOUT+112(%rdi), %xmm15
	vpalignr $4, SHANI_WOUT+128(%rdi), %xmm9, %xmm13
	paddd %xmm13, %xmm15
	sha256msg2 %xmm9, %xmm15
	movdqa %xmm15, SHANI_WOUT+160(%rdi)
	vpaddd SHANI_K+160(%rdi), %xmm15, %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm2, %xmm1
	movdqa SHANI_WOUT+352(%rdi), %xmm11
	sha256msg1 SHANI_WOUT+368(%rdi), %xmm11
	vpalignr $4, SHANI_WOUT+384(%rdi), %xmm10, %xmm13
	paddd %xmm13, %xmm11
	sha256msg2 %xmm10, %xmm11
	movdqa %xmm11, SHANI_WOUT+416(%rdi)
	vpaddd SHANI_K+160(%rdi), %xmm11, %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm4, %xmm3
	movdqa SHANI_WOUT+608(%rdi), %xmm9
	sha256msg1 SHANI_WOUT+624(%rdi), %xmm9
	vpalignr $4, SHANI_WOUT+640(%rdi), %xmm12, %xmm13
	paddd %xmm13, %xmm9
	sha256msg2 %xmm12, %xmm9
	movdqa %xmm9, SHANI_WOUT+672(%rdi)
	vpaddd SHANI_K+160(%rdi), %xmm9, %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm6, %xmm5
	movdqa SHANI_WOUT+864(%rdi), %xmm10
	sha256msg1 SHANI_WOUT+880(%rdi), %xmm10
	vpalignr $4, SHANI_WOUT+896(%rdi), %xmm14, %xmm13
	paddd %xmm13, %xmm10
	sha256msg2 %xmm14, %xmm10
	movdqa %xmm10, SHANI_WOUT+928(%rdi)
	vpaddd SHANI_K+160(%rdi), %xmm10, %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm8, %xmm7
	movdqa SHANI_WOUT+112(%rdi), %xmm12
	sha256msg1 SHANI_WOUT+128(%rdi), %xmm12
	vpalignr $4, SHANI_WOUT+144(%rdi), %xmm15, %xmm13
	paddd %xmm13, %xmm12
	sha256msg2 %xmm15, %xmm12
	movdqa %xmm12, SHANI_WOUT+176(%rdi)
	vpaddd SHANI_K+176(%rdi), %xmm12, %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm2, %xmm1
	movdqa SHANI_WOUT+368(%rdi), %xmm14
	sha256msg1 SHANI_WOUT+384(%rdi), %xmm14
	vpalignr $4, SHANI_WOUT+400(%rdi), %xmm11, %xmm13
	paddd %xmm13, %xmm14
	sha256msg2 %xmm11, %xmm14
	movdqa %xmm14, SHANI_WOUT+432(%rdi)
	vpaddd SHANI_K+176(%rdi), %xmm14, %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm4, %xmm3
	movdqa SHANI_WOUT+624(%rdi), %xmm15
	sha256msg1 SHANI_WOUT+640(%rdi), %xmm15
	vpalignr $4, SHANI_WOUT+656(%rdi), %xmm9, %xmm13
	paddd %xmm13, %xmm15
	sha256msg2 %xmm9, %xmm15
	movdqa %xmm15, SHANI_WOUT+688(%rdi)
	vpaddd SHANI_K+176(%rdi), %xmm15, %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm6, %xmm5
	movdqa SHANI_WOUT+880(%rdi), %xmm11
	sha256msg1 SHANI_WOUT+896(%rdi), %xmm11
	vpalignr $4, SHANI_WOUT+912(%rdi), %xmm10, %xmm13
	paddd %xmm13, %xmm11
	sha256msg2 %xmm10, %xmm11
	movdqa %xmm11, SHANI_WOUT+944(%rdi)
	vpaddd SHANI_K+176(%rdi), %xmm11, %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm8, %xmm7
	movdqa SHANI_WOUT+128(%rdi), %xmm9
	sha256msg1 SHANI_WOUT+144(%rdi), %xmm9
	vpalignr $4, SHANI_WOUT+160(%rdi), %xmm12, %xmm13
	paddd %xmm13, %xmm9
	sha256msg2 %xmm12, %xmm9
	movdqa %xmm9, SHANI_WOUT+192(%rdi)
	vpaddd SHANI_K+192(%rdi), %xmm9, %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm2, %xmm1
	movdqa SHANI_WOUT+384(%rdi), %xmm10
	sha256msg1 SHANI_WOUT+400(%rdi), %xmm10
	vpalignr $4, SHANI_WOUT+416(%rdi), %xmm14, %xmm13
	paddd %xmm13, %xmm10
	sha256msg2 %xmm14, %xmm10
	movdqa %xmm10, SHANI_WOUT+448(%rdi)
	vpaddd SHANI_K+192(%rdi), %xmm10, %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm4, %xmm3
	movdqa SHANI_WOUT+640(%rdi), %xmm12
	sha256msg1 SHANI_WOUT+656(%rdi), %xmm12
	vpalignr $4, SHANI_WOUT+672(%rdi), %xmm15, %xmm13
	paddd %xmm13, %xmm12
	sha256msg2 %xmm15, %xmm12
	movdqa %xmm12, SHANI_WOUT+704(%rdi)
	vpaddd SHANI_K+192(%rdi), %xmm12, %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm6, %xmm5
	movdqa SHANI_WOUT+896(%rdi), %xmm14
	sha256msg1 SHANI_WOUT+912(%rdi), %xmm14
	vpalignr $4, SHANI_WOUT+928(%rdi), %xmm11, %xmm13
	paddd %xmm13, %xmm14
	sha256msg2 %xmm11, %xmm14
	movdqa %xmm14, SHANI_WOUT+960(%rdi)
	vpaddd SHANI_K+192(%rdi), %xmm14, %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm8, %xmm7
	movdqa SHANI_WOUT+144(%rdi), %xmm15
	sha256msg1 SHANI_WOUT+160(%rdi), %xmm15
	vpalignr $4, SHANI_WOUT+176(%rdi), %xmm9, %xmm13
	paddd %xmm13, %xmm15
	sha256msg2 %xmm9, %xmm15
	movdqa %xmm15, SHANI_WOUT+208(%rdi)
	vpaddd SHANI_K+208(%rdi), %xmm15, %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm2, %xmm1
	movdqa SHANI_WOUT+400(%rdi), %xmm11
	sha256msg1 SHANI_WOUT+416(%rdi), %xmm11
	vpalignr $4, SHANI_WOUT+432(%rdi), %xmm10, %xmm13
	paddd %xmm13, %xmm11
	sha256msg2 %xmm10, %xmm11
	movdqa %xmm11, SHANI_WOUT+464(%rdi)
	vpaddd SHANI_K+208(%rdi), %xmm11, %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm4, %xmm3
	movdqa SHANI_WOUT+656(%rdi), %xmm9
	sha256msg1 SHANI_WOUT+672(%rdi), %xmm9
	vpalignr $4, SHANI_WOUT+688(%rdi), %xmm12, %xmm13
	paddd %xmm13, %xmm9
	sha256msg2 %xmm12, %xmm9
	movdqa %xmm9, SHANI_WOUT+720(%rdi)
	vpaddd SHANI_K+208(%rdi), %xmm9, %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm6, %xmm5
	movdqa SHANI_WOUT+912(%rdi), %xmm10
	sha256msg1 SHANI_WOUT+928(%rdi), %xmm10
	vpalignr $4, SHANI_WOUT+944(%rdi), %xmm14, %xmm13
	paddd %xmm13, %xmm10
	sha256msg2 %xmm14, %xmm10
	movdqa %xmm10, SHANI_WOUT+976(%rdi)
	vpaddd SHANI_K+208(%rdi), %xmm10, %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm8, %xmm7
	movdqa SHANI_WOUT+160(%rdi), %xmm12
	sha256msg1 SHANI_WOUT+176(%rdi), %xmm12
	vpalignr $4, SHANI_WOUT+192(%rdi), %xmm15, %xmm13
	paddd %xmm13, %xmm12
	sha256msg2 %xmm15, %xmm12
	vpaddd SHANI_K+224(%rdi), %xmm12, %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm2, %xmm1
	movdqa SHANI_WOUT+416(%rdi), %xmm14
	sha256msg1 SHANI_WOUT+432(%rdi), %xmm14
	vpalignr $4, SHANI_WOUT+448(%rdi), %xmm11, %xmm13
	paddd %xmm13, %xmm14
	sha256msg2 %xmm11, %xmm14
	vpaddd SHANI_K+224(%rdi), %xmm14, %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm4, %xmm3
	movdqa SHANI_WOUT+672(%rdi), %xmm15
	sha256msg1 SHANI_WOUT+688(%rdi), %xmm15
	vpalignr $4, SHANI_WOUT+704(%rdi), %xmm9, %xmm13
	paddd %xmm13, %xmm15
	sha256msg2 %xmm9, %xmm15
	vpaddd SHANI_K+224(%rdi), %xmm15, %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm6, %xmm5
	movdqa SHANI_WOUT+928(%rdi), %xmm11
	sha256msg1 SHANI_WOUT+944(%rdi), %xmm11
	vpalignr $4, SHANI_WOUT+960(%rdi), %xmm10, %xmm13
	paddd %xmm13, %xmm11
	sha256msg2 %xmm10, %xmm11
	vpaddd SHANI_K+224(%rdi), %xmm11, %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
	pshufd $0x0e, %xmm0, %xmm0
	sha256rnds2 %xmm0, %xmm8, %xmm7
// Round 60: W60 from msg1/msg2 (lanes 1..3 unused), then its new e.
	movdqa SHANI_WOUT+176(%rdi), %xmm9
	sha256msg1 SHANI_WOUT+192(%rdi), %xmm9
	movdqa %xmm12, %xmm13
	palignr $4, SHANI_WOUT+208(%rdi), %xmm13
	paddd %xmm13, %xmm9
	sha256msg2 %xmm12, %xmm9
	paddd SHANI_K+240(%rdi), %xmm9
	movdqa %xmm9, %xmm0
	sha256rnds2 %xmm0, %xmm1, %xmm2
	movdqa SHANI_WOUT+432(%rdi), %xmm9
	sha256msg1 SHANI_WOUT+448(%rdi), %xmm9
	movdqa %xmm14, %xmm13
	palignr $4, SHANI_WOUT+464(%rdi), %xmm13
	paddd %xmm13, %xmm9
	sha256msg2 %xmm14, %xmm9
	paddd SHANI_K+240(%rdi), %xmm9
	movdqa %xmm9, %xmm0
	sha256rnds2 %xmm0, %xmm3, %xmm4
	movdqa SHANI_WOUT+688(%rdi), %xmm9
	sha256msg1 SHANI_WOUT+704(%rdi), %xmm9
	movdqa %xmm15, %xmm13
	palignr $4, SHANI_WOUT+720(%rdi), %xmm13
	paddd %xmm13, %xmm9
	sha256msg2 %xmm15, %xmm9
	paddd SHANI_K+240(%rdi), %xmm9
	movdqa %xmm9, %xmm0
	sha256rnds2 %xmm0, %xmm5, %xmm6
	movdqa SHANI_WOUT+944(%rdi), %xmm9
	sha256msg1 SHANI_WOUT+960(%rdi), %xmm9
	movdqa %xmm11, %xmm13
	palignr $4, SHANI_WOUT+976(%rdi), %xmm13
	paddd %xmm13, %xmm9
	sha256msg2 %xmm11, %xmm9
	paddd SHANI_K+240(%rdi), %xmm9
	movdqa %xmm9, %xmm0
	sha256rnds2 %xmm0, %xmm7, %xmm8
// H7 of the four nonces side by side; lanes whose word 7 <= limit set mask bits.
	punpckldq %xmm4, %xmm2
	punpckldq %xmm8, %xmm6
	punpcklqdq %xmm6, %xmm2
	paddd SHANI_IV7(%rdi), %xmm2
	pshufb SHANI_BSWAP(%rdi), %xmm2
	movdqa SHANI_LIMIT(%rdi), %xmm4
	pmaxud %xmm2, %xmm4
	pcmpeqd SHANI_LIMIT(%rdi), %xmm4
	movmskps %xmm4, %eax
	movb %al, (%rcx)
	add $4, %esi
	inc %rcx
	dec %edx
	jnz .Lvorn_shani_scan_avx_group
	ret
#if defined(__ELF__)
	.size vorn_shani_scan_avx, .-vorn_shani_scan_avx
#endif
#if defined(__ELF__)
	.section .note.GNU-stack,"",@progbits
#endif
