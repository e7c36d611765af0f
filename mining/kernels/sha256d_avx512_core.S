// Written by gen_avx512_core.py; edit that, not this.
#include "mining/kernels/sha256d_avx512_core.h"

// void vorn_avx512_scan(void* area, uint32_t first, uint32_t groups, uint32_t* masks):
// area in %rdi, first nonce in %esi, groups of 32 nonces in %edx (at least 1),
// one 32-bit mask per group in %rcx. Clobbers rax, r8..r11, zmm0..zmm31, k1, k2.
	.text

	.globl vorn_avx512_scan
#if defined(__ELF__)
	.type vorn_avx512_scan, @function
#endif
	.p2align 6
vorn_avx512_scan:
.Lgroup:
// W3 of each lane (its nonce, bytes reversed), and the inner state after round 3.
	vpbroadcastd %esi, %zmm16
	vpbroadcastd %esi, %zmm24
	vpaddd AVX512_IOTA+0(%rdi), %zmm16, %zmm16
	vpaddd AVX512_IOTA+64(%rdi), %zmm24, %zmm24
	vprord $8, %zmm16, %zmm17
	vprord $8, %zmm24, %zmm25
	vprord $24, %zmm16, %zmm18
	vprord $24, %zmm24, %zmm26
	vpternlogd $0xe4, AVX512_C+72(%rdi){1to16}, %zmm18, %zmm17
	vpternlogd $0xe4, AVX512_C+72(%rdi){1to16}, %zmm26, %zmm25
	vmovdqa32 %zmm17, AVX512_WIN+384(%rdi)
	vmovdqa32 %zmm25, AVX512_WIN+448(%rdi)
	vpaddd AVX512_STATE3+0(%rdi){1to16}, %zmm17, %zmm0
	vpaddd AVX512_STATE3+0(%rdi){1to16}, %zmm25, %zmm8
	vpaddd AVX512_STATE3+16(%rdi){1to16}, %zmm17, %zmm4
	vpaddd AVX512_STATE3+16(%rdi){1to16}, %zmm25, %zmm12
	vpbroadcastd AVX512_STATE3+4(%rdi), %zmm1
	vpbroadcastd AVX512_STATE3+4(%rdi), %zmm9
	vpbroadcastd AVX512_STATE3+8(%rdi), %zmm2
	vpbroadcastd AVX512_STATE3+8(%rdi), %zmm10
	vpbroadcastd AVX512_STATE3+12(%rdi), %zmm3
	vpbroadcastd AVX512_STATE3+12(%rdi), %zmm11
	vpbroadcastd AVX512_STATE3+20(%rdi), %zmm5
	vpbroadcastd AVX512_STATE3+20(%rdi), %zmm13
	vpbroadcastd AVX512_STATE3+24(%rdi), %zmm6
	vpbroadcastd AVX512_STATE3+24(%rdi), %zmm14
	vpbroadcastd AVX512_STATE3+28(%rdi), %zmm7
	vpbroadcastd AVX512_STATE3+28(%rdi), %zmm15
// Inner words 18..63.
	vprord $7, AVX512_WIN+384(%rdi), %zmm16
	vprord $7, AVX512_WIN+448(%rdi), %zmm24
	vprord $18, AVX512_WIN+384(%rdi), %zmm17
	vprord $18, AVX512_WIN+448(%rdi), %zmm25
	vpsrld $3, AVX512_WIN+384(%rdi), %zmm18
	vpsrld $3, AVX512_WIN+448(%rdi), %zmm26
	vpternlogd $0x96, %zmm18, %zmm17, %zmm16
	vpternlogd $0x96, %zmm26, %zmm25, %zmm24
	vpaddd AVX512_C+0(%rdi){1to16}, %zmm16, %zmm16
	vpaddd AVX512_C+0(%rdi){1to16}, %zmm24, %zmm24
	vmovdqa32 %zmm16, AVX512_WIN+2304(%rdi)
	vmovdqa32 %zmm24, AVX512_WIN+2368(%rdi)
	vmovdqa32 AVX512_WIN+384(%rdi), %zmm16
	vmovdqa32 AVX512_WIN+448(%rdi), %zmm24
	vpaddd AVX512_C+4(%rdi){1to16}, %zmm16, %zmm16
	vpaddd AVX512_C+4(%rdi){1to16}, %zmm24, %zmm24
	vmovdqa32 %zmm16, AVX512_WIN+2432(%rdi)
	vmovdqa32 %zmm24, AVX512_WIN+2496(%rdi)
	vprord $17, AVX512_WIN+2304(%rdi), %zmm16
	vprord $17, AVX512_WIN+2368(%rdi), %zmm24
	vprord $19, AVX512_WIN+2304(%rdi), %zmm17
	vprord $19, AVX512_WIN+2368(%rdi), %zmm25
	vpsrld $10, AVX512_WIN+2304(%rdi), %zmm18
	vpsrld $10, AVX512_WIN+2368(%rdi), %zmm26
	vpternlogd $0x96, %zmm18, %zmm17, %zmm16
	vpternlogd $0x96, %zmm26, %zmm25, %zmm24
	vpaddd AVX512_C+8(%rdi){1to16}, %zmm16, %zmm16
	vpaddd AVX512_C+8(%rdi){1to16}, %zmm24, %zmm24
	vmovdqa32 %zmm16, AVX512_WIN+2560(%rdi)
	vmovdqa32 %zmm24, AVX512_WIN+2624(%rdi)
	vprord $17, AVX512_WIN+2432(%rdi), %zmm16
	vprord $17, AVX512_WIN+2496(%rdi), %zmm24
	vprord $19, AVX512_WIN+2432(%rdi), %zmm17
	vprord $19, AVX512_WIN+2496(%rdi), %zmm25
	vpsrld $10, AVX512_WIN+2432(%rdi), %zmm18
	vpsrld $10, AVX512_WIN+2496(%rdi), %zmm26
	vpternlogd $0x96, %zmm18, %zmm17, %zmm16
	vpternlogd $0x96, %zmm26, %zmm25, %zmm24
	vmovdqa32 %zmm16, AVX512_WIN+2688(%rdi)
	vmovdqa32 %zmm24, AVX512_WIN+2752(%rdi)
	vprord $17, AVX512_WIN+2560(%rdi), %zmm16
	vprord $17, AVX512_WIN+2624(%rdi), %zmm24
	vprord $19, AVX512_WIN+2560(%rdi), %zmm17
	vprord $19, AVX512_WIN+2624(%rdi), %zmm25
	vpsrld $10, AVX512_WIN+2560(%rdi), %zmm18
	vpsrld $10, AVX512_WIN+2624(%rdi), %zmm26
	vpternlogd $0x96, %zmm18, %zmm17, %zmm16
	vpternlogd $0x96, %zmm26, %zmm25, %zmm24
	vpaddd AVX512_C+12(%rdi){1to16}, %zmm16, %zmm16
	vpaddd AVX512_C+12(%rdi){1to16}, %zmm24, %zmm24
	vmovdqa32 %zmm16, AVX512_WIN+2816(%rdi)
	vmovdqa32 %zmm24, AVX512_WIN+2880(%rdi)
	vprord $17, AVX512_WIN+2688(%rdi), %zmm16
	vprord $17, AVX512_WIN+2752(%rdi), %zmm24
	vprord $19, AVX512_WIN+2688(%rdi), %zmm17
	vprord $19, AVX512_WIN+2752(%rdi), %zmm25
	vpsrld $10, AVX512_WIN+2688(%rdi), %zmm18
	vpsrld $10, AVX512_WIN+2752(%rdi), %zmm26
	vpternlogd $0x96, %zmm18, %zmm17, %zmm16
	vpternlogd $0x96, %zmm26, %zmm25, %zmm24
	vpaddd AVX512_C+16(%rdi){1to16}, %zmm16, %zmm16
	vpaddd AVX512_C+16(%rdi){1to16}, %zmm24, %zmm24
	vmovdqa32 %zmm16, AVX512_WIN+2944(%rdi)
	vmovdqa32 %zmm24, AVX512_WIN+3008(%rdi)
	vprord $17, AVX512_WIN+2816(%rdi), %zmm16
	vprord $17, AVX512_WIN+2880(%rdi), %zmm24
	vprord $19, AVX512_WIN+2816(%rdi), %zmm17
	vprord $19, AVX512_WIN+2880(%rdi), %zmm25
	vpsrld $10, AVX512_WIN+2816(%rdi), %zmm18
	vpsrld $10, AVX512_WIN+2880(%rdi), %zmm26
	vpternlogd $0x96, %zmm18, %zmm17, %zmm16
	vpternlogd $0x96, %zmm26, %zmm25, %zmm24
	vpaddd AVX512_C+20(%rdi){1to16}, %zmm16, %zmm16
	vpaddd AVX512_C+20(%rdi){1to16}, %zmm24, %zmm24
	vmovdqa32 %zmm16, AVX512_WIN+3072(%rdi)
	vmovdqa32 %zmm24, AVX512_WIN+3136(%rdi)
	vprord $17, AVX512_WIN+2944(%rdi), %zmm16
	vprord $17, AVX512_WIN+3008(%rdi), %zmm24
	vprord $19, AVX512_WIN+2944(%rdi), %zmm17
	vprord $19, AVX512_WIN+3008(%rdi), %zmm25
	vpsrld $10, AVX512_WIN+2944(%rdi), %zmm18
	vpsrld $10, AVX512_WIN+3008(%rdi), %zmm26
	vpternlogd $0x96, %zmm18, %zmm17, %zmm16
	vpternlogd $0x96, %zmm26, %zmm25, %zmm24
	vpaddd AVX512_WIN+2304(%rdi), %zmm16, %zmm16
	vpaddd AVX512_WIN+2368(%rdi), %zmm24, %zmm24
	vmovdqa32 %zmm16, AVX512_WIN+3200(%rdi)
	vmovdqa32 %zmm24, AVX512_WIN+3264(%rdi)
	vprord $17, AVX512_WIN+3072(%rdi), %zmm16
	vprord $17, AVX512_WIN+3136(%rdi), %zmm24
	vprord $19, AVX512_WIN+3072(%rdi), %zmm17
	vprord $19, AVX512_WIN+3136(%rdi), %zmm25
	vpsrld $10, AVX512_WIN+3072(%rdi), %zmm18
	vpsrld $10, AVX512_WIN+3136(%rdi), %zmm26
	vpternlogd $0x96, %zmm18, %zmm17, %zmm16
	vpternlogd $0x96, %zmm26, %zmm25, %zmm24
	vpaddd AVX512_WIN+2432(%rdi), %zmm16, %zmm16
	vpaddd AVX512_WIN+2496(%rdi), %zmm24, %zmm24
	vmovdqa32 %zmm16, AVX512_WIN+3328(%rdi)
	vmovdqa32 %zmm24, AVX512_WIN+3392(%rdi)
	vprord $17, AVX512_WIN+3200(%rdi), %zmm16
	vprord $17, AVX512_WIN+3264(%rdi), %zmm24
	vprord $19, AVX512_WIN+3200(%rdi), %zmm17
	vprord $19, AVX512_WIN+3264(%rdi), %zmm25
	vpsrld $10, AVX512_WIN+3200(%rdi), %zmm18
	vpsrld $10, AVX512_WIN+3264(%rdi), %zmm26
	vpternlogd $0x96, %zmm18, %zmm17, %zmm16
	vpternlogd $0x96, %zmm26, %zmm25, %zmm24
	vpaddd AVX512_WIN+2560(%rdi), %zmm16, %zmm16
	vpaddd AVX512_WIN+2624(%rdi), %zmm24, %zmm24
	vmovdqa32 %zmm16, AVX512_WIN+3456(%rdi)
	vmovdqa32 %zmm24, AVX512_WIN+3520(%rdi)
	vprord $17, AVX512_WIN+3328(%rdi), %zmm16
	vprord $17, AVX512_WIN+3392(%rdi), %zmm24
	vprord $19, AVX512_WIN+3328(%rdi), %zmm17
	vprord $19, AVX512_WIN+3392(%rdi), %zmm25
	vpsrld $10, AVX512_WIN+3328(%rdi), %zmm18
	vpsrld $10, AVX512_WIN+3392(%rdi), %zmm26
	vpternlogd $0x96, %zmm18, %zmm17, %zmm16
	vpternlogd $0x96, %zmm26, %zmm25, %zmm24
	vpaddd AVX512_WIN+2688(%rdi), %zmm16, %zmm16
	vpaddd AVX512_WIN+2752(%rdi), %zmm24, %zmm24
	vmovdqa32 %zmm16, AVX512_WIN+3584(%rdi)
	vmovdqa32 %zmm24, AVX512_WIN+3648(%rdi)
	vprord $17, AVX512_WIN+3456(%rdi), %zmm16
	vprord $17, AVX512_WIN+3520(%rdi), %zmm24
	vprord $19, AVX512_WIN+3456(%rdi), %zmm17
	vprord $19, AVX512_WIN+3520(%rdi), %zmm25
	vpsrld $10, AVX512_WIN+3456(%rdi), %zmm18
	vpsrld $10, AVX512_WIN+3520(%rdi), %zmm26
	vpternlogd $0x96, %zmm18, %zmm17, %zmm16
	vpternlogd $0x96, %zmm26, %zmm25, %zmm24
	vpaddd AVX512_WIN+2816(%rdi), %zmm16, %zmm16
	vpaddd AVX512_WIN+2880(%rdi), %zmm24, %zmm24
	vmovdqa32 %zmm16, AVX512_WIN+3712(%rdi)
	vmovdqa32 %zmm24, AVX512_WIN+3776(%rdi)
	vprord $17, AVX512_WIN+3584(%rdi), %zmm16
	vprord $17, AVX512_WIN+3648(%rdi), %zmm24
	vprord $19, AVX512_WIN+3584(%rdi), %zmm17
	vprord $19, AVX512_WIN+3648(%rdi), %zmm25
	vpsrld $10, AVX512_WIN+3584(%rdi), %zmm18
	vpsrld $10, AVX512_WIN+3648(%rdi), %zmm26
	vpternlogd $0x96, %zmm18, %zmm17, %zmm16
	vpternlogd $0x96, %zmm26, %zmm25, %zmm24
	vpaddd AVX512_WIN+2944(%rdi), %zmm16, %zmm16
	vpaddd AVX512_WIN+3008(%rdi), %zmm24, %zmm24
	vpaddd AVX512_C+24(%rdi){1to16}, %zmm16, %zmm16
	vpaddd AVX512_C+24(%rdi){1to16}, %zmm24, %zmm24
	vmovdqa32 %zmm16, AVX512_WIN+3840(%rdi)
	vmovdqa32 %zmm24, AVX512_WIN+3904(%rdi)
	vprord $17, AVX512_WIN+3712(%rdi), %zmm16
	vprord $17, AVX512_WIN+3776(%rdi), %zmm24
	vprord $19, AVX512_WIN+3712(%rdi), %zmm17
	vprord $19, AVX512_WIN+3776(%rdi), %zmm25
	vpsrld $10, AVX512_WIN+3712(%rdi), %zmm18
	vpsrld $10, AVX512_WIN+3776(%rdi), %zmm26
	vpternlogd $0x96, %zmm18, %zmm17, %zmm16
	vpternlogd $0x96, %zmm26, %zmm25, %zmm24
	vpaddd AVX512_WIN+3072(%rdi), %zmm16, %zmm16
	vpaddd AVX512_WIN+3136(%rdi), %zmm24, %zmm24
	vpaddd AVX512_C+28(%rdi){1to16}, %zmm16, %zmm16
	vpaddd AVX512_C+28(%rdi){1to16}, %zmm24, %zmm24
	vmovdqa32 %zmm16, AVX512_WIN+3968(%rdi)
	vmovdqa32 %zmm24, AVX512_WIN+4032(%rdi)
	vprord $17, AVX512_WIN+3840(%rdi), %zmm16
	vprord $17, AVX512_WIN+3904(%rdi), %zmm24
	vprord $19, AVX512_WIN+3840(%rdi), %zmm17
	vprord $19, AVX512_WIN+3904(%rdi), %zmm25
	vpsrld $10, AVX512_WIN+3840(%rdi), %zmm18
	vpsrld $10, AVX512_WIN+3904(%rdi), %zmm26
	vpternlogd $0x96, %zmm18, %zmm17, %zmm16
	vpternlogd $0x96, %zmm26, %zmm25, %zmm24
	vpaddd AVX512_WIN+3200(%rdi), %zmm16, %zmm16
	vpaddd AVX512_WIN+3264(%rdi), %zmm24, %zmm24
	vpaddd AVX512_C+32(%rdi){1to16}, %zmm16, %zmm16
	vpaddd AVX512_C+32(%rdi){1to16}, %zmm24, %zmm24
	vmovdqa32 %zmm16, AVX512_WIN+4096(%rdi)
	vmovdqa32 %zmm24, AVX512_WIN+4160(%rdi)
	vprord $17, AVX512_WIN+3968(%rdi), %zmm16
	vprord $17, AVX512_WIN+4032(%rdi), %zmm24
	vprord $19, AVX512_WIN+3968(%rdi), %zmm17
	vprord $19, AVX512_WIN+4032(%rdi), %zmm25
	vpsrld $10, AVX512_WIN+3968(%rdi), %zmm18
	vpsrld $10, AVX512_WIN+4032(%rdi), %zmm26
	vpternlogd $0x96, %zmm18, %zmm17, %zmm16
	vpternlogd $0x96, %zmm26, %zmm25, %zmm24
	vprord $7, AVX512_WIN+2304(%rdi), %zmm19
	vprord $7, AVX512_WIN+2368(%rdi), %zmm27
	vprord $18, AVX512_WIN+2304(%rdi), %zmm20
	vprord $18, AVX512_WIN+2368(%rdi), %zmm28
	vpsrld $3, AVX512_WIN+2304(%rdi), %zmm21
	vpsrld $3, AVX512_WIN+2368(%rdi), %zmm29
	vpternlogd $0x96, %zmm21, %zmm20, %zmm19
	vpternlogd $0x96, %zmm29, %zmm28, %zmm27
	vpaddd %zmm19, %zmm16, %zmm16
	vpaddd %zmm27, %zmm24, %zmm24
	vpaddd AVX512_WIN+3328(%rdi), %zmm16, %zmm16
	vpaddd AVX512_WIN+3392(%rdi), %zmm24, %zmm24
	vpaddd AVX512_C+20(%rdi){1to16}, %zmm16, %zmm16
	vpaddd AVX512_C+20(%rdi){1to16}, %zmm24, %zmm24
	vmovdqa32 %zmm16, AVX512_WIN+4224(%rdi)
	vmovdqa32 %zmm24, AVX512_WIN+4288(%rdi)
	vmovdqa32 AVX512_WIN+4096(%rdi), %zmm22
	vmovdqa32 AVX512_WIN+4224(%rdi), %zmm23
	vmovdqa32 AVX512_WIN+4160(%rdi), %zmm30
	vmovdqa32 AVX512_WIN+4288(%rdi), %zmm31
	lea AVX512_WIN+4352(%rdi), %r8
	lea AVX512_WIN+8192(%rdi), %r10
.Linner_schedule:
	vprord $17, %zmm22, %zmm16
	vprord $17, %zmm30, %zmm24
	vprord $19, %zmm22, %zmm17
	vprord $19, %zmm30, %zmm25
	vpsrld $10, %zmm22, %zmm18
	vpsrld $10, %zmm30, %zmm26
	vpternlogd $0x96, %zmm18, %zmm17, %zmm16
	vpternlogd $0x96, %zmm26, %zmm25, %zmm24
	vprord $7, -1920(%r8), %zmm19
	vprord $7, -1856(%r8), %zmm27
	vprord $18, -1920(%r8), %zmm20
	vprord $18, -1856(%r8), %zmm28
	vpsrld $3, -1920(%r8), %zmm21
	vpsrld $3, -1856(%r8), %zmm29
	vpternlogd $0x96, %zmm21, %zmm20, %zmm19
	vpternlogd $0x96, %zmm29, %zmm28, %zmm27
	vpaddd %zmm19, %zmm16, %zmm16
	vpaddd %zmm27, %zmm24, %zmm24
	vpaddd -896(%r8), %zmm16, %zmm16
	vpaddd -832(%r8), %zmm24, %zmm24
	vpaddd -2048(%r8), %zmm16, %zmm22
	vpaddd -1984(%r8), %zmm24, %zmm30
	vmovdqa32 %zmm22, (%r8)
	vmovdqa32 %zmm30, 64(%r8)
	vprord $17, %zmm23, %zmm16
	vprord $17, %zmm31, %zmm24
	vprord $19, %zmm23, %zmm17
	vprord $19, %zmm31, %zmm25
	vpsrld $10, %zmm23, %zmm18
	vpsrld $10, %zmm31, %zmm26
	vpternlogd $0x96, %zmm18, %zmm17, %zmm16
	vpternlogd $0x96, %zmm26, %zmm25, %zmm24
	vprord $7, -1792(%r8), %zmm19
	vprord $7, -1728(%r8), %zmm27
	vprord $18, -1792(%r8), %zmm20
	vprord $18, -1728(%r8), %zmm28
	vpsrld $3, -1792(%r8), %zmm21
	vpsrld $3, -1728(%r8), %zmm29
	vpternlogd $0x96, %zmm21, %zmm20, %zmm19
	vpternlogd $0x96, %zmm29, %zmm28, %zmm27
	vpaddd %zmm19, %zmm16, %zmm16
	vpaddd %zmm27, %zmm24, %zmm24
	vpaddd -768(%r8), %zmm16, %zmm16
	vpaddd -704(%r8), %zmm24, %zmm24
	vpaddd -1920(%r8), %zmm16, %zmm23
	vpaddd -1856(%r8), %zmm24, %zmm31
	vmovdqa32 %zmm23, 128(%r8)
	vmovdqa32 %zmm31, 192(%r8)
	add $256, %r8
	cmp %r10, %r8
	jne .Linner_schedule
// Inner rounds 4..63, then the midstate added: outer words 0..7.
	lea AVX512_WIN+512(%rdi), %r8
	lea AVX512_K+16(%rdi), %r9
	lea AVX512_WIN+7680(%rdi), %r10
.Linner_rounds:
	vpaddd (%r8), %zmm7, %zmm7
	vpaddd 64(%r8), %zmm15, %zmm15
	vpaddd (%r9){1to16}, %zmm7, %zmm7
	vpaddd (%r9){1to16}, %zmm15, %zmm15
	vprord $6, %zmm4, %zmm16
	vprord $6, %zmm12, %zmm24
	vprord $11, %zmm4, %zmm17
	vprord $11, %zmm12, %zmm25
	vprord $25, %zmm4, %zmm18
	vprord $25, %zmm12, %zmm26
	vpternlogd $0x96, %zmm18, %zmm17, %zmm16
	vpternlogd $0x96, %zmm26, %zmm25, %zmm24
	vmovdqa32 %zmm4, %zmm19
	vmovdqa32 %zmm12, %zmm27
	vpternlogd $0xca, %zmm6, %zmm5, %zmm19
	vpternlogd $0xca, %zmm14, %zmm13, %zmm27
	vpaddd %zmm16, %zmm7, %zmm7
	vpaddd %zmm24, %zmm15, %zmm15
	vpaddd %zmm19, %zmm7, %zmm7
	vpaddd %zmm27, %zmm15, %zmm15
	vpaddd %zmm7, %zmm3, %zmm3
	vpaddd %zmm15, %zmm11, %zmm11
	vprord $2, %zmm0, %zmm20
	vprord $2, %zmm8, %zmm28
	vprord $13, %zmm0, %zmm21
	vprord $13, %zmm8, %zmm29
	vprord $22, %zmm0, %zmm22
	vprord $22, %zmm8, %zmm30
	vpternlogd $0x96, %zmm22, %zmm21, %zmm20
	vpternlogd $0x96, %zmm30, %zmm29, %zmm28
	vmovdqa32 %zmm0, %zmm23
	vmovdqa32 %zmm8, %zmm31
	vpternlogd $0xe8, %zmm2, %zmm1, %zmm23
	vpternlogd $0xe8, %zmm10, %zmm9, %zmm31
	vpaddd %zmm20, %zmm7, %zmm7
	vpaddd %zmm28, %zmm15, %zmm15
	vpaddd %zmm23, %zmm7, %zmm7
	vpaddd %zmm31, %zmm15, %zmm15
	vpaddd 128(%r8), %zmm6, %zmm6
	vpaddd 192(%r8), %zmm14, %zmm14
	vpaddd 4(%r9){1to16}, %zmm6, %zmm6
	vpaddd 4(%r9){1to16}, %zmm14, %zmm14
	vprord $6, %zmm3, %zmm16
	vprord $6, %zmm11, %zmm24
	vprord $11, %zmm3, %zmm17
	vprord $11, %zmm11, %zmm25
	vprord $25, %zmm3, %zmm18
	vprord $25, %zmm11, %zmm26
	vpternlogd $0x96, %zmm18, %zmm17, %zmm16
	vpternlogd $0x96, %zmm26, %zmm25, %zmm24
	vmovdqa32 %zmm3, %zmm19
	vmovdqa32 %zmm11, %zmm27
	vpternlogd $0xca, %zmm5, %zmm4, %zmm19
	vpternlogd $0xca, %zmm13, %zmm12, %zmm27
	vpaddd %zmm16, %zmm6, %zmm6
	vpaddd %zmm24, %zmm14, %zmm14
	vpaddd %zmm19, %zmm6, %zmm6
	vpaddd %zmm27, %zmm14, %zmm14
	vpaddd %zmm6, %zmm2, %zmm2
	vpaddd %zmm14, %zmm10, %zmm10
	vprord $2, %zmm7, %zmm20
	vprord $2, %zmm15, %zmm28
	vprord $13, %zmm7, %zmm21
	vprord $13, %zmm15, %zmm29
	vprord $22, %zmm7, %zmm22
	vprord $22, %zmm15, %zmm30
	vpternlogd $0x96, %zmm22, %zmm21, %zmm20
	vpternlogd $0x96, %zmm30, %zmm29, %zmm28
	vmovdqa32 %zmm7, %zmm23
	vmovdqa32 %zmm15, %zmm31
	vpternlogd $0xe8, %zmm1, %zmm0, %zmm23
	vpternlogd $0xe8, %zmm9, %zmm8, %zmm31
	vpaddd %zmm20, %zmm6, %zmm6
	vpaddd %zmm28, %zmm14, %zmm14
	vpaddd %zmm23, %zmm6, %zmm6
	vpaddd %zmm31, %zmm14, %zmm14
	vpaddd 256(%r8), %zmm5, %zmm5
	vpaddd 320(%r8), %zmm13, %zmm13
	vpaddd 8(%r9){1to16}, %zmm5, %zmm5
	vpaddd 8(%r9){1to16}, %zmm13, %zmm13
	vprord $6, %zmm2, %zmm16
	vprord $6, %zmm10, %zmm24
	vprord $11, %zmm2, %zmm17
	vprord $11, %zmm10, %zmm25
	vprord $25, %zmm2, %zmm18
	vprord $25, %zmm10, %zmm26
	vpternlogd $0x96, %zmm18, %zmm17, %zmm16
	vpternlogd $0x96, %zmm26, %zmm25, %zmm24
	vmovdqa32 %zmm2, %zmm19
	vmovdqa32 %zmm10, %zmm27
	vpternlogd $0xca, %zmm4, %zmm3, %zmm19
	vpternlogd $0xca, %zmm12, %zmm11, %zmm27
	vpaddd %zmm16, %zmm5, %zmm5
	vpaddd %zmm24, %zmm13, %zmm13
	vpaddd %zmm19, %zmm5, %zmm5
	vpaddd %zmm27, %zmm13, %zmm13
	vpaddd %zmm5, %zmm1, %zmm1
	vpaddd %zmm13, %zmm9, %zmm9
	vprord $2, %zmm6, %zmm20
	vprord $2, %zmm14, %zmm28
	vprord $13, %zmm6, %zmm21
	vprord $13, %zmm14, %zmm29
	vprord $22, %zmm6, %zmm22
	vprord $22, %zmm14, %zmm30
	vpternlogd $0x96, %zmm22, %zmm21, %zmm20
	vpternlogd $0x96, %zmm30, %zmm29, %zmm28
	vmovdqa32 %zmm6, %zmm23
	vmovdqa32 %zmm14, %zmm31
	vpternlogd $0xe8, %zmm0, %zmm7, %zmm23
	vpternlogd $0xe8, %zmm8, %zmm15, %zmm31
	vpaddd %zmm20, %zmm5, %zmm5
	vpaddd %zmm28, %zmm13, %zmm13
	vpaddd %zmm23, %zmm5, %zmm5
	vpaddd %zmm31, %zmm13, %zmm13
	vpaddd 384(%r8), %zmm4, %zmm4
	vpaddd 448(%r8), %zmm12, %zmm12
	vpaddd 12(%r9){1to16}, %zmm4, %zmm4
	vpaddd 12(%r9){1to16}, %zmm12, %zmm12
	vprord $6, %zmm1, %zmm16
	vprord $6, %zmm9, %zmm24
	vprord $11, %zmm1, %zmm17
	vprord $11, %zmm9, %zmm25
	vprord $25, %zmm1, %zmm18
	vprord $25, %zmm9, %zmm26
	vpternlogd $0x96, %zmm18, %zmm17, %zmm16
	vpternlogd $0x96, %zmm26, %zmm25, %zmm24
	vmovdqa32 %zmm1, %zmm19
	vmovdqa32 %zmm9, %zmm27
	vpternlogd $0xca, %zmm3, %zmm2, %zmm19
	vpternlogd $0xca, %zmm11, %zmm10, %zmm27
	vpaddd %zmm16, %zmm4, %zmm4
	vpaddd %zmm24, %zmm12, %zmm12
	vpaddd %zmm19, %zmm4, %zmm4
	vpaddd %zmm27, %zmm12, %zmm12
	vpaddd %zmm4, %zmm0, %zmm0
	vpaddd %zmm12, %zmm8, %zmm8
	vprord $2, %zmm5, %zmm20
	vprord $2, %zmm13, %zmm28
	vprord $13, %zmm5, %zmm21
	vprord $13, %zmm13, %zmm29
	vprord $22, %zmm5, %zmm22
	vprord $22, %zmm13, %zmm30
	vpternlogd $0x96, %zmm22, %zmm21, %zmm20
	vpternlogd $0x96, %zmm30, %zmm29, %zmm28
	vmovdqa32 %zmm5, %zmm23
	vmovdqa32 %zmm13, %zmm31
	vpternlogd $0xe8, %zmm7, %zmm6, %zmm23
	vpternlogd $0xe8, %zmm15, %zmm14, %zmm31
	vpaddd %zmm20, %zmm4, %zmm4
	vpaddd %zmm28, %zmm12, %zmm12
	vpaddd %zmm23, %zmm4, %zmm4
	vpaddd %zmm31, %zmm12, %zmm12
	vpaddd 512(%r8), %zmm3, %zmm3
	vpaddd 576(%r8), %zmm11, %zmm11
	vpaddd 16(%r9){1to16}, %zmm3, %zmm3
	vpaddd 16(%r9){1to16}, %zmm11, %zmm11
	vprord $6, %zmm0, %zmm16
	vprord $6, %zmm8, %zmm24
	vprord $11, %zmm0, %zmm17
	vprord $11, %zmm8, %zmm25
	vprord $25, %zmm0, %zmm18
	vprord $25, %zmm8, %zmm26
	vpternlogd $0x96, %zmm18, %zmm17, %zmm16
	vpternlogd $0x96, %zmm26, %zmm25, %zmm24
	vmovdqa32 %zmm0, %zmm19
	vmovdqa32 %zmm8, %zmm27
	vpternlogd $0xca, %zmm2, %zmm1, %zmm19
	vpternlogd $0xca, %zmm10, %zmm9, %zmm27
	vpaddd %zmm16, %zmm3, %zmm3
	vpaddd %zmm24, %zmm11, %zmm11
	vpaddd %zmm19, %zmm3, %zmm3
	vpaddd %zmm27, %zmm11, %zmm11
	vpaddd %zmm3, %zmm7, %zmm7
	vpaddd %zmm11, %zmm15, %zmm15
	vprord $2, %zmm4, %zmm20
	vprord $2, %zmm12, %zmm28
	vprord $13, %zmm4, %zmm21
	vprord $13, %zmm12, %zmm29
	vprord $22, %zmm4, %zmm22
	vprord $22, %zmm12, %zmm30
	vpternlogd $0x96, %zmm22, %zmm21, %zmm20
	vpternlogd $0x96, %zmm30, %zmm29, %zmm28
	vmovdqa32 %zmm4, %zmm23
	vmovdqa32 %zmm12, %zmm31
	vpternlogd $0xe8, %zmm6, %zmm5, %zmm23
	vpternlogd $0xe8, %zmm14, %zmm13, %zmm31
	vpaddd %zmm20, %zmm3, %zmm3
	vpaddd %zmm28, %zmm11, %zmm11
	vpaddd %zmm23, %zmm3, %zmm3
	vpaddd %zmm31, %zmm11, %zmm11
	vpaddd 640(%r8), %zmm2, %zmm2
	vpaddd 704(%r8), %zmm10, %zmm10
	vpaddd 20(%r9){1to16}, %zmm2, %zmm2
	vpaddd 20(%r9){1to16}, %zmm10, %zmm10
	vprord $6, %zmm7, %zmm16
	vprord $6, %zmm15, %zmm24
	vprord $11, %zmm7, %zmm17
	vprord $11, %zmm15, %zmm25
	vprord $25, %zmm7, %zmm18
	vprord $25, %zmm15, %zmm26
	vpternlogd $0x96, %zmm18, %zmm17, %zmm16
	vpternlogd $0x96, %zmm26, %zmm25, %zmm24
	vmovdqa32 %zmm7, %zmm19
	vmovdqa32 %zmm15, %zmm27
	vpternlogd $0xca, %zmm1, %zmm0, %zmm19
	vpternlogd $0xca, %zmm9, %zmm8, %zmm27
	vpaddd %zmm16, %zmm2, %zmm2
	vpaddd %zmm24, %zmm10, %zmm10
	vpaddd %zmm19, %zmm2, %zmm2
	vpaddd %zmm27, %zmm10, %zmm10
	vpaddd %zmm2, %zmm6, %zmm6
	vpaddd %zmm10, %zmm14, %zmm14
	vprord $2, %zmm3, %zmm20
	vprord $2, %zmm11, %zmm28
	vprord $13, %zmm3, %zmm21
	vprord $13, %zmm11, %zmm29
	vprord $22, %zmm3, %zmm22
	vprord $22, %zmm11, %zmm30
	vpternlogd $0x96, %zmm22, %zmm21, %zmm20
	vpternlogd $0x96, %zmm30, %zmm29, %zmm28
	vmovdqa32 %zmm3, %zmm23
	vmovdqa32 %zmm11, %zmm31
	vpternlogd $0xe8, %zmm5, %zmm4, %zmm23
	vpternlogd $0xe8, %zmm13, %zmm12, %zmm31
	vpaddd %zmm20, %zmm2, %zmm2
	vpaddd %zmm28, %zmm10, %zmm10
	vpaddd %zmm23, %zmm2, %zmm2
	vpaddd %zmm31, %zmm10, %zmm10
	vpaddd 768(%r8), %zmm1, %zmm1
	vpaddd 832(%r8), %zmm9, %zmm9
	vpaddd 24(%r9){1to16}, %zmm1, %zmm1
	vpaddd 24(%r9){1to16}, %zmm9, %zmm9
	vprord $6, %zmm6, %zmm16
	vprord $6, %zmm14, %zmm24
	vprord $11, %zmm6, %zmm17
	vprord $11, %zmm14, %zmm25
	vprord $25, %zmm6, %zmm18
	vprord $25, %zmm14, %zmm26
	vpternlogd $0x96, %zmm18, %zmm17, %zmm16
	vpternlogd $0x96, %zmm26, %zmm25, %zmm24
	vmovdqa32 %zmm6, %zmm19
	vmovdqa32 %zmm14, %zmm27
	vpternlogd $0xca, %zmm0, %zmm7, %zmm19
	vpternlogd $0xca, %zmm8, %zmm15, %zmm27
	vpaddd %zmm16, %zmm1, %zmm1
	vpaddd %zmm24, %zmm9, %zmm9
	vpaddd %zmm19, %zmm1, %zmm1
	vpaddd %zmm27, %zmm9, %zmm9
	vpaddd %zmm1, %zmm5, %zmm5
	vpaddd %zmm9, %zmm13, %zmm13
	vprord $2, %zmm2, %zmm20
	vprord $2, %zmm10, %zmm28
	vprord $13, %zmm2, %zmm21
	vprord $13, %zmm10, %zmm29
	vprord $22, %zmm2, %zmm22
	vprord $22, %zmm10, %zmm30
	vpternlogd $0x96, %zmm22, %zmm21, %zmm20
	vpternlogd $0x96, %zmm30, %zmm29, %zmm28
	vmovdqa32 %zmm2, %zmm23
	vmovdqa32 %zmm10, %zmm31
	vpternlogd $0xe8, %zmm4, %zmm3, %zmm23
	vpternlogd $0xe8, %zmm12, %zmm11, %zmm31
	vpaddd %zmm20, %zmm1, %zmm1
	vpaddd %zmm28, %zmm9, %zmm9
	vpaddd %zmm23, %zmm1, %zmm1
	vpaddd %zmm31, %zmm9, %zmm9
	vpaddd 896(%r8), %zmm0, %zmm0
	vpaddd 960(%r8), %zmm8, %zmm8
	vpaddd 28(%r9){1to16}, %zmm0, %zmm0
	vpaddd 28(%r9){1to16}, %zmm8, %zmm8
	vprord $6, %zmm5, %zmm16
	vprord $6, %zmm13, %zmm24
	vprord $11, %zmm5, %zmm17
	vprord $11, %zmm13, %zmm25
	vprord $25, %zmm5, %zmm18
	vprord $25, %zmm13, %zmm26
	vpternlogd $0x96, %zmm18, %zmm17, %zmm16
	vpternlogd $0x96, %zmm26, %zmm25, %zmm24
	vmovdqa32 %zmm5, %zmm19
	vmovdqa32 %zmm13, %zmm27
	vpternlogd $0xca, %zmm7, %zmm6, %zmm19
	vpternlogd $0xca, %zmm15, %zmm14, %zmm27
	vpaddd %zmm16, %zmm0, %zmm0
	vpaddd %zmm24, %zmm8, %zmm8
	vpaddd %zmm19, %zmm0, %zmm0
	vpaddd %zmm27, %zmm8, %zmm8
	vpaddd %zmm0, %zmm4, %zmm4
	vpaddd %zmm8, %zmm12, %zmm12
	vprord $2, %zmm1, %zmm20
	vprord $2, %zmm9, %zmm28
	vprord $13, %zmm1, %zmm21
	vprord $13, %zmm9, %zmm29
	vprord $22, %zmm1, %zmm22
	vprord $22, %zmm9, %zmm30
	vpternlogd $0x96, %zmm22, %zmm21, %zmm20
	vpternlogd $0x96, %zmm30, %zmm29, %zmm28
	vmovdqa32 %zmm1, %zmm23
	vmovdqa32 %zmm9, %zmm31
	vpternlogd $0xe8, %zmm3, %zmm2, %zmm23
	vpternlogd $0xe8, %zmm11, %zmm10, %zmm31
	vpaddd %zmm20, %zmm0, %zmm0
	vpaddd %zmm28, %zmm8, %zmm8
	vpaddd %zmm23, %zmm0, %zmm0
	vpaddd %zmm31, %zmm8, %zmm8
	add $1024, %r8
	add $32, %r9
	cmp %r10, %r8
	jne .Linner_rounds
	vpaddd AVX512_WIN+7680(%rdi), %zmm7, %zmm7
	vpaddd AVX512_WIN+7744(%rdi), %zmm15, %zmm15
	vpaddd AVX512_K+240(%rdi){1to16}, %zmm7, %zmm7
	vpaddd AVX512_K+240(%rdi){1to16}, %zmm15, %zmm15
	vprord $6, %zmm4, %zmm16
	vprord $6, %zmm12, %zmm24
	vprord $11, %zmm4, %zmm17
	vprord $11, %zmm12, %zmm25
	vprord $25, %zmm4, %zmm18
	vprord $25, %zmm12, %zmm26
	vpternlogd $0x96, %zmm18, %zmm17, %zmm16
	vpternlogd $0x96, %zmm26, %zmm25, %zmm24
	vmovdqa32 %zmm4, %zmm19
	vmovdqa32 %zmm12, %zmm27
	vpternlogd $0xca, %zmm6, %zmm5, %zmm19
	vpternlogd $0xca, %zmm14, %zmm13, %zmm27
	vpaddd %zmm16, %zmm7, %zmm7
	vpaddd %zmm24, %zmm15, %zmm15
	vpaddd %zmm19, %zmm7, %zmm7
	vpaddd %zmm27, %zmm15, %zmm15
	vpaddd %zmm7, %zmm3, %zmm3
	vpaddd %zmm15, %zmm11, %zmm11
	vprord $2, %zmm0, %zmm20
	vprord $2, %zmm8, %zmm28
	vprord $13, %zmm0, %zmm21
	vprord $13, %zmm8, %zmm29
	vprord $22, %zmm0, %zmm22
	vprord $22, %zmm8, %zmm30
	vpternlogd $0x96, %zmm22, %zmm21, %zmm20
	vpternlogd $0x96, %zmm30, %zmm29, %zmm28
	vmovdqa32 %zmm0, %zmm23
	vmovdqa32 %zmm8, %zmm31
	vpternlogd $0xe8, %zmm2, %zmm1, %zmm23
	vpternlogd $0xe8, %zmm10, %zmm9, %zmm31
	vpaddd %zmm20, %zmm7, %zmm7
	vpaddd %zmm28, %zmm15, %zmm15
	vpaddd %zmm23, %zmm7, %zmm7
	vpaddd %zmm31, %zmm15, %zmm15
	vpaddd AVX512_WIN+7808(%rdi), %zmm6, %zmm6
	vpaddd AVX512_WIN+7872(%rdi), %zmm14, %zmm14
	vpaddd AVX512_K+244(%rdi){1to16}, %zmm6, %zmm6
	vpaddd AVX512_K+244(%rdi){1to16}, %zmm14, %zmm14
	vprord $6, %zmm3, %zmm16
	vprord $6, %zmm11, %zmm24
	vprord $11, %zmm3, %zmm17
	vprord $11, %zmm11, %zmm25
	vprord $25, %zmm3, %zmm18
	vprord $25, %zmm11, %zmm26
	vpternlogd $0x96, %zmm18, %zmm17, %zmm16
	vpternlogd $0x96, %zmm26, %zmm25, %zmm24
	vmovdqa32 %zmm3, %zmm19
	vmovdqa32 %zmm11, %zmm27
	vpternlogd $0xca, %zmm5, %zmm4, %zmm19
	vpternlogd $0xca, %zmm13, %zmm12, %zmm27
	vpaddd %zmm16, %zmm6, %zmm6
	vpaddd %zmm24, %zmm14, %zmm14
	vpaddd %zmm19, %zmm6, %zmm6
	vpaddd %zmm27, %zmm14, %zmm14
	vpaddd %zmm6, %zmm2, %zmm2
	vpaddd %zmm14, %zmm10, %zmm10
	vprord $2, %zmm7, %zmm20
	vprord $2, %zmm15, %zmm28
	vprord $13, %zmm7, %zmm21
	vprord $13, %zmm15, %zmm29
	vprord $22, %zmm7, %zmm22
	vprord $22, %zmm15, %zmm30
	vpternlogd $0x96, %zmm22, %zmm21, %zmm20
	vpternlogd $0x96, %zmm30, %zmm29, %zmm28
	vmovdqa32 %zmm7, %zmm23
	vmovdqa32 %zmm15, %zmm31
	vpternlogd $0xe8, %zmm1, %zmm0, %zmm23
	vpternlogd $0xe8, %zmm9, %zmm8, %zmm31
	vpaddd %zmm20, %zmm6, %zmm6
	vpaddd %zmm28, %zmm14, %zmm14
	vpaddd %zmm23, %zmm6, %zmm6
	vpaddd %zmm31, %zmm14, %zmm14
	vpaddd AVX512_WIN+7936(%rdi), %zmm5, %zmm5
	vpaddd AVX512_WIN+8000(%rdi), %zmm13, %zmm13
	vpaddd AVX512_K+248(%rdi){1to16}, %zmm5, %zmm5
	vpaddd AVX512_K+248(%rdi){1to16}, %zmm13, %zmm13
	vprord $6, %zmm2, %zmm16
	vprord $6, %zmm10, %zmm24
	vprord $11, %zmm2, %zmm17
	vprord $11, %zmm10, %zmm25
	vprord $25, %zmm2, %zmm18
	vprord $25, %zmm10, %zmm26
	vpternlogd $0x96, %zmm18, %zmm17, %zmm16
	vpternlogd $0x96, %zmm26, %zmm25, %zmm24
	vmovdqa32 %zmm2, %zmm19
	vmovdqa32 %zmm10, %zmm27
	vpternlogd $0xca, %zmm4, %zmm3, %zmm19
	vpternlogd $0xca, %zmm12, %zmm11, %zmm27
	vpaddd %zmm16, %zmm5, %zmm5
	vpaddd %zmm24, %zmm13, %zmm13
	vpaddd %zmm19, %zmm5, %zmm5
	vpaddd %zmm27, %zmm13, %zmm13
	vpaddd %zmm5, %zmm1, %zmm1
	vpaddd %zmm13, %zmm9, %zmm9
	vprord $2, %zmm6, %zmm20
	vprord $2, %zmm14, %zmm28
	vprord $13, %zmm6, %zmm21
	vprord $13, %zmm14, %zmm29
	vprord $22, %zmm6, %zmm22
	vprord $22, %zmm14, %zmm30
	vpternlogd $0x96, %zmm22, %zmm21, %zmm20
	vpternlogd $0x96, %zmm30, %zmm29, %zmm28
	vmovdqa32 %zmm6, %zmm23
	vmovdqa32 %zmm14, %zmm31
	vpternlogd $0xe8, %zmm0, %zmm7, %zmm23
	vpternlogd $0xe8, %zmm8, %zmm15, %zmm31
	vpaddd %zmm20, %zmm5, %zmm5
	vpaddd %zmm28, %zmm13, %zmm13
	vpaddd %zmm23, %zmm5, %zmm5
	vpaddd %zmm31, %zmm13, %zmm13
	vpaddd AVX512_WIN+8064(%rdi), %zmm4, %zmm4
	vpaddd AVX512_WIN+8128(%rdi), %zmm12, %zmm12
	vpaddd AVX512_K+252(%rdi){1to16}, %zmm4, %zmm4
	vpaddd AVX512_K+252(%rdi){1to16}, %zmm12, %zmm12
	vprord $6, %zmm1, %zmm16
	vprord $6, %zmm9, %zmm24
	vprord $11, %zmm1, %zmm17
	vprord $11, %zmm9, %zmm25
	vprord $25, %zmm1, %zmm18
	vprord $25, %zmm9, %zmm26
	vpternlogd $0x96, %zmm18, %zmm17, %zmm16
	vpternlogd $0x96, %zmm26, %zmm25, %zmm24
	vmovdqa32 %zmm1, %zmm19
	vmovdqa32 %zmm9, %zmm27
	vpternlogd $0xca, %zmm3, %zmm2, %zmm19
	vpternlogd $0xca, %zmm11, %zmm10, %zmm27
	vpaddd %zmm16, %zmm4, %zmm4
	vpaddd %zmm24, %zmm12, %zmm12
	vpaddd %zmm19, %zmm4, %zmm4
	vpaddd %zmm27, %zmm12, %zmm12
	vpaddd %zmm4, %zmm0, %zmm0
	vpaddd %zmm12, %zmm8, %zmm8
	vprord $2, %zmm5, %zmm20
	vprord $2, %zmm13, %zmm28
	vprord $13, %zmm5, %zmm21
	vprord $13, %zmm13, %zmm29
	vprord $22, %zmm5, %zmm22
	vprord $22, %zmm13, %zmm30
	vpternlogd $0x96, %zmm22, %zmm21, %zmm20
	vpternlogd $0x96, %zmm30, %zmm29, %zmm28
	vmovdqa32 %zmm5, %zmm23
	vmovdqa32 %zmm13, %zmm31
	vpternlogd $0xe8, %zmm7, %zmm6, %zmm23
	vpternlogd $0xe8, %zmm15, %zmm14, %zmm31
	vpaddd %zmm20, %zmm4, %zmm4
	vpaddd %zmm28, %zmm12, %zmm12
	vpaddd %zmm23, %zmm4, %zmm4
	vpaddd %zmm31, %zmm12, %zmm12
	vpaddd AVX512_MID+0(%rdi){1to16}, %zmm4, %zmm4
	vpaddd AVX512_MID+0(%rdi){1to16}, %zmm12, %zmm12
	vmovdqa32 %zmm4, AVX512_WOUT+0(%rdi)
	vmovdqa32 %zmm12, AVX512_WOUT+64(%rdi)
	vpaddd AVX512_MID+4(%rdi){1to16}, %zmm5, %zmm5
	vpaddd AVX512_MID+4(%rdi){1to16}, %zmm13, %zmm13
	vmovdqa32 %zmm5, AVX512_WOUT+128(%rdi)
	vmovdqa32 %zmm13, AVX512_WOUT+192(%rdi)
	vpaddd AVX512_MID+8(%rdi){1to16}, %zmm6, %zmm6
	vpaddd AVX512_MID+8(%rdi){1to16}, %zmm14, %zmm14
	vmovdqa32 %zmm6, AVX512_WOUT+256(%rdi)
	vmovdqa32 %zmm14, AVX512_WOUT+320(%rdi)
	vpaddd AVX512_MID+12(%rdi){1to16}, %zmm7, %zmm7
	vpaddd AVX512_MID+12(%rdi){1to16}, %zmm15, %zmm15
	vmovdqa32 %zmm7, AVX512_WOUT+384(%rdi)
	vmovdqa32 %zmm15, AVX512_WOUT+448(%rdi)
	vpaddd AVX512_MID+16(%rdi){1to16}, %zmm0, %zmm0
	vpaddd AVX512_MID+16(%rdi){1to16}, %zmm8, %zmm8
	vmovdqa32 %zmm0, AVX512_WOUT+512(%rdi)
	vmovdqa32 %zmm8, AVX512_WOUT+576(%rdi)
	vpaddd AVX512_MID+20(%rdi){1to16}, %zmm1, %zmm1
	vpaddd AVX512_MID+20(%rdi){1to16}, %zmm9, %zmm9
	vmovdqa32 %zmm1, AVX512_WOUT+640(%rdi)
	vmovdqa32 %zmm9, AVX512_WOUT+704(%rdi)
	vpaddd AVX512_MID+24(%rdi){1to16}, %zmm2, %zmm2
	vpaddd AVX512_MID+24(%rdi){1to16}, %zmm10, %zmm10
	vmovdqa32 %zmm2, AVX512_WOUT+768(%rdi)
	vmovdqa32 %zmm10, AVX512_WOUT+832(%rdi)
	vpaddd AVX512_MID+28(%rdi){1to16}, %zmm3, %zmm3
	vpaddd AVX512_MID+28(%rdi){1to16}, %zmm11, %zmm11
	vmovdqa32 %zmm3, AVX512_WOUT+896(%rdi)
	vmovdqa32 %zmm11, AVX512_WOUT+960(%rdi)
// The outer state after round 0, which runs on the IV and W0 alone.
	vpaddd AVX512_C+40(%rdi){1to16}, %zmm4, %zmm0
	vpaddd AVX512_C+40(%rdi){1to16}, %zmm12, %zmm8
	vpaddd AVX512_C+36(%rdi){1to16}, %zmm4, %zmm4
	vpaddd AVX512_C+36(%rdi){1to16}, %zmm12, %zmm12
	vpbroadcastd AVX512_IV+0(%rdi), %zmm5
	vpbroadcastd AVX512_IV+0(%rdi), %zmm13
	vpbroadcastd AVX512_IV+4(%rdi), %zmm6
	vpbroadcastd AVX512_IV+4(%rdi), %zmm14
	vpbroadcastd AVX512_IV+8(%rdi), %zmm7
	vpbroadcastd AVX512_IV+8(%rdi), %zmm15
	vpbroadcastd AVX512_IV+16(%rdi), %zmm1
	vpbroadcastd AVX512_IV+16(%rdi), %zmm9
	vpbroadcastd AVX512_IV+20(%rdi), %zmm2
	vpbroadcastd AVX512_IV+20(%rdi), %zmm10
	vpbroadcastd AVX512_IV+24(%rdi), %zmm3
	vpbroadcastd AVX512_IV+24(%rdi), %zmm11
// Outer words 16..61 (60 is the last one read).
	vprord $7, AVX512_WOUT+128(%rdi), %zmm16
	vprord $7, AVX512_WOUT+192(%rdi), %zmm24
	vprord $18, AVX512_WOUT+128(%rdi), %zmm17
	vprord $18, AVX512_WOUT+192(%rdi), %zmm25
	vpsrld $3, AVX512_WOUT+128(%rdi), %zmm18
	vpsrld $3, AVX512_WOUT+192(%rdi), %zmm26
	vpternlogd $0x96, %zmm18, %zmm17, %zmm16
	vpternlogd $0x96, %zmm26, %zmm25, %zmm24
	vpaddd AVX512_WOUT+0(%rdi), %zmm16, %zmm16
	vpaddd AVX512_WOUT+64(%rdi), %zmm24, %zmm24
	vmovdqa32 %zmm16, AVX512_WOUT+2048(%rdi)
	vmovdqa32 %zmm24, AVX512_WOUT+2112(%rdi)
	vprord $7, AVX512_WOUT+256(%rdi), %zmm16
	vprord $7, AVX512_WOUT+320(%rdi), %zmm24
	vprord $18, AVX512_WOUT+256(%rdi), %zmm17
	vprord $18, AVX512_WOUT+320(%rdi), %zmm25
	vpsrld $3, AVX512_WOUT+256(%rdi), %zmm18
	vpsrld $3, AVX512_WOUT+320(%rdi), %zmm26
	vpternlogd $0x96, %zmm18, %zmm17, %zmm16
	vpternlogd $0x96, %zmm26, %zmm25, %zmm24
	vpaddd AVX512_WOUT+128(%rdi), %zmm16, %zmm16
	vpaddd AVX512_WOUT+192(%rdi), %zmm24, %zmm24
	vpaddd AVX512_C+44(%rdi){1to16}, %zmm16, %zmm16
	vpaddd AVX512_C+44(%rdi){1to16}, %zmm24, %zmm24
	vmovdqa32 %zmm16, AVX512_WOUT+2176(%rdi)
	vmovdqa32 %zmm24, AVX512_WOUT+2240(%rdi)
	vprord $17, AVX512_WOUT+2048(%rdi), %zmm16
	vprord $17, AVX512_WOUT+2112(%rdi), %zmm24
	vprord $19, AVX512_WOUT+2048(%rdi), %zmm17
	vprord $19, AVX512_WOUT+2112(%rdi), %zmm25
	vpsrld $10, AVX512_WOUT+2048(%rdi), %zmm18
	vpsrld $10, AVX512_WOUT+2112(%rdi), %zmm26
	vpternlogd $0x96, %zmm18, %zmm17, %zmm16
	vpternlogd $0x96, %zmm26, %zmm25, %zmm24
	vprord $7, AVX512_WOUT+384(%rdi), %zmm19
	vprord $7, AVX512_WOUT+448(%rdi), %zmm27
	vprord $18, AVX512_WOUT+384(%rdi), %zmm20
	vprord $18, AVX512_WOUT+448(%rdi), %zmm28
	vpsrld $3, AVX512_WOUT+384(%rdi), %zmm21
	vpsrld $3, AVX512_WOUT+448(%rdi), %zmm29
	vpternlogd $0x96, %zmm21, %zmm20, %zmm19
	vpternlogd $0x96, %zmm29, %zmm28, %zmm27
	vpaddd %zmm19, %zmm16, %zmm16
	vpaddd %zmm27, %zmm24, %zmm24
	vpaddd AVX512_WOUT+256(%rdi), %zmm16, %zmm16
	vpaddd AVX512_WOUT+320(%rdi), %zmm24, %zmm24
	vmovdqa32 %zmm16, AVX512_WOUT+2304(%rdi)
	vmovdqa32 %zmm24, AVX512_WOUT+2368(%rdi)
	vprord $17, AVX512_WOUT+2176(%rdi), %zmm16
	vprord $17, AVX512_WOUT+2240(%rdi), %zmm24
	vprord $19, AVX512_WOUT+2176(%rdi), %zmm17
	vprord $19, AVX512_WOUT+2240(%rdi), %zmm25
	vpsrld $10, AVX512_WOUT+2176(%rdi), %zmm18
	vpsrld $10, AVX512_WOUT+2240(%rdi), %zmm26
	vpternlogd $0x96, %zmm18, %zmm17, %zmm16
	vpternlogd $0x96, %zmm26, %zmm25, %zmm24
	vprord $7, AVX512_WOUT+512(%rdi), %zmm19
	vprord $7, AVX512_WOUT+576(%rdi), %zmm27
	vprord $18, AVX512_WOUT+512(%rdi), %zmm20
	vprord $18, AVX512_WOUT+576(%rdi), %zmm28
	vpsrld $3, AVX512_WOUT+512(%rdi), %zmm21
	vpsrld $3, AVX512_WOUT+576(%rdi), %zmm29
	vpternlogd $0x96, %zmm21, %zmm20, %zmm19
	vpternlogd $0x96, %zmm29, %zmm28, %zmm27
	vpaddd %zmm19, %zmm16, %zmm16
	vpaddd %zmm27, %zmm24, %zmm24
	vpaddd AVX512_WOUT+384(%rdi), %zmm16, %zmm16
	vpaddd AVX512_WOUT+448(%rdi), %zmm24, %zmm24
	vmovdqa32 %zmm16, AVX512_WOUT+2432(%rdi)
	vmovdqa32 %zmm24, AVX512_WOUT+2496(%rdi)
	vprord $17, AVX512_WOUT+2304(%rdi), %zmm16
	vprord $17, AVX512_WOUT+2368(%rdi), %zmm24
	vprord $19, AVX512_WOUT+2304(%rdi), %zmm17
	vprord $19, AVX512_WOUT+2368(%rdi), %zmm25
	vpsrld $10, AVX512_WOUT+2304(%rdi), %zmm18
	vpsrld $10, AVX512_WOUT+2368(%rdi), %zmm26
	vpternlogd $0x96, %zmm18, %zmm17, %zmm16
	vpternlogd $0x96, %zmm26, %zmm25, %zmm24
	vprord $7, AVX512_WOUT+640(%rdi), %zmm19
	vprord $7, AVX512_WOUT+704(%rdi), %zmm27
	vprord $18, AVX512_WOUT+640(%rdi), %zmm20
	vprord $18, AVX512_WOUT+704(%rdi), %zmm28
	vpsrld $3, AVX512_WOUT+640(%rdi), %zmm21
	vpsrld $3, AVX512_WOUT+704(%rdi), %zmm29
	vpternlogd $0x96, %zmm21, %zmm20, %zmm19
	vpternlogd $0x96, %zmm29, %zmm28, %zmm27
	vpaddd %zmm19, %zmm16, %zmm16
	vpaddd %zmm27, %zmm24, %zmm24
	vpaddd AVX512_WOUT+512(%rdi), %zmm16, %zmm16
	vpaddd AVX512_WOUT+576(%rdi), %zmm24, %zmm24
	vmovdqa32 %zmm16, AVX512_WOUT+2560(%rdi)
	vmovdqa32 %zmm24, AVX512_WOUT+2624(%rdi)
	vprord $17, AVX512_WOUT+2432(%rdi), %zmm16
	vprord $17, AVX512_WOUT+2496(%rdi), %zmm24
	vprord $19, AVX512_WOUT+2432(%rdi), %zmm17
	vprord $19, AVX512_WOUT+2496(%rdi), %zmm25
	vpsrld $10, AVX512_WOUT+2432(%rdi), %zmm18
	vpsrld $10, AVX512_WOUT+2496(%rdi), %zmm26
	vpternlogd $0x96, %zmm18, %zmm17, %zmm16
	vpternlogd $0x96, %zmm26, %zmm25, %zmm24
	vprord $7, AVX512_WOUT+768(%rdi), %zmm19
	vprord $7, AVX512_WOUT+832(%rdi), %zmm27
	vprord $18, AVX512_WOUT+768(%rdi), %zmm20
	vprord $18, AVX512_WOUT+832(%rdi), %zmm28
	vpsrld $3, AVX512_WOUT+768(%rdi), %zmm21
	vpsrld $3, AVX512_WOUT+832(%rdi), %zmm29
	vpternlogd $0x96, %zmm21, %zmm20, %zmm19
	vpternlogd $0x96, %zmm29, %zmm28, %zmm27
	vpaddd %zmm19, %zmm16, %zmm16
	vpaddd %zmm27, %zmm24, %zmm24
	vpaddd AVX512_WOUT+640(%rdi), %zmm16, %zmm16
	vpaddd AVX512_WOUT+704(%rdi), %zmm24, %zmm24
	vmovdqa32 %zmm16, AVX512_WOUT+2688(%rdi)
	vmovdqa32 %zmm24, AVX512_WOUT+2752(%rdi)
	vprord $17, AVX512_WOUT+2560(%rdi), %zmm16
	vprord $17, AVX512_WOUT+2624(%rdi), %zmm24
	vprord $19, AVX512_WOUT+2560(%rdi), %zmm17
	vprord $19, AVX512_WOUT+2624(%rdi), %zmm25
	vpsrld $10, AVX512_WOUT+2560(%rdi), %zmm18
	vpsrld $10, AVX512_WOUT+2624(%rdi), %zmm26
	vpternlogd $0x96, %zmm18, %zmm17, %zmm16
	vpternlogd $0x96, %zmm26, %zmm25, %zmm24
	vprord $7, AVX512_WOUT+896(%rdi), %zmm19
	vprord $7, AVX512_WOUT+960(%rdi), %zmm27
	vprord $18, AVX512_WOUT+896(%rdi), %zmm20
	vprord $18, AVX512_WOUT+960(%rdi), %zmm28
	vpsrld $3, AVX512_WOUT+896(%rdi), %zmm21
	vpsrld $3, AVX512_WOUT+960(%rdi), %zmm29
	vpternlogd $0x96, %zmm21, %zmm20, %zmm19
	vpternlogd $0x96, %zmm29, %zmm28, %zmm27
	vpaddd %zmm19, %zmm16, %zmm16
	vpaddd %zmm27, %zmm24, %zmm24
	vpaddd AVX512_WOUT+768(%rdi), %zmm16, %zmm16
	vpaddd AVX512_WOUT+832(%rdi), %zmm24, %zmm24
	vpaddd AVX512_C+48(%rdi){1to16}, %zmm16, %zmm16
	vpaddd AVX512_C+48(%rdi){1to16}, %zmm24, %zmm24
	vmovdqa32 %zmm16, AVX512_WOUT+2816(%rdi)
	vmovdqa32 %zmm24, AVX512_WOUT+2880(%rdi)
	vprord $17, AVX512_WOUT+2688(%rdi), %zmm16
	vprord $17, AVX512_WOUT+2752(%rdi), %zmm24
	vprord $19, AVX512_WOUT+2688(%rdi), %zmm17
	vprord $19, AVX512_WOUT+2752(%rdi), %zmm25
	vpsrld $10, AVX512_WOUT+2688(%rdi), %zmm18
	vpsrld $10, AVX512_WOUT+2752(%rdi), %zmm26
	vpternlogd $0x96, %zmm18, %zmm17, %zmm16
	vpternlogd $0x96, %zmm26, %zmm25, %zmm24
	vpaddd AVX512_WOUT+2048(%rdi), %zmm16, %zmm16
	vpaddd AVX512_WOUT+2112(%rdi), %zmm24, %zmm24
	vpaddd AVX512_WOUT+896(%rdi), %zmm16, %zmm16
	vpaddd AVX512_WOUT+960(%rdi), %zmm24, %zmm24
	vpaddd AVX512_C+52(%rdi){1to16}, %zmm16, %zmm16
	vpaddd AVX512_C+52(%rdi){1to16}, %zmm24, %zmm24
	vmovdqa32 %zmm16, AVX512_WOUT+2944(%rdi)
	vmovdqa32 %zmm24, AVX512_WOUT+3008(%rdi)
	vprord $17, AVX512_WOUT+2816(%rdi), %zmm16
	vprord $17, AVX512_WOUT+2880(%rdi), %zmm24
	vprord $19, AVX512_WOUT+2816(%rdi), %zmm17
	vprord $19, AVX512_WOUT+2880(%rdi), %zmm25
	vpsrld $10, AVX512_WOUT+2816(%rdi), %zmm18
	vpsrld $10, AVX512_WOUT+2880(%rdi), %zmm26
	vpternlogd $0x96, %zmm18, %zmm17, %zmm16
	vpternlogd $0x96, %zmm26, %zmm25, %zmm24
	vpaddd AVX512_WOUT+2176(%rdi), %zmm16, %zmm16
	vpaddd AVX512_WOUT+2240(%rdi), %zmm24, %zmm24
	vpaddd AVX512_C+56(%rdi){1to16}, %zmm16, %zmm16
	vpaddd AVX512_C+56(%rdi){1to16}, %zmm24, %zmm24
	vmovdqa32 %zmm16, AVX512_WOUT+3072(%rdi)
	vmovdqa32 %zmm24, AVX512_WOUT+3136(%rdi)
	vprord $17, AVX512_WOUT+2944(%rdi), %zmm16
	vprord $17, AVX512_WOUT+3008(%rdi), %zmm24
	vprord $19, AVX512_WOUT+2944(%rdi), %zmm17
	vprord $19, AVX512_WOUT+3008(%rdi), %zmm25
	vpsrld $10, AVX512_WOUT+2944(%rdi), %zmm18
	vpsrld $10, AVX512_WOUT+3008(%rdi), %zmm26
	vpternlogd $0x96, %zmm18, %zmm17, %zmm16
	vpternlogd $0x96, %zmm26, %zmm25, %zmm24
	vpaddd AVX512_WOUT+2304(%rdi), %zmm16, %zmm16
	vpaddd AVX512_WOUT+2368(%rdi), %zmm24, %zmm24
	vmovdqa32 %zmm16, AVX512_WOUT+3200(%rdi)
	vmovdqa32 %zmm24, AVX512_WOUT+3264(%rdi)
	vprord $17, AVX512_WOUT+3072(%rdi), %zmm16
	vprord $17, AVX512_WOUT+3136(%rdi), %zmm24
	vprord $19, AVX512_WOUT+3072(%rdi), %zmm17
	vprord $19, AVX512_WOUT+3136(%rdi), %zmm25
	vpsrld $10, AVX512_WOUT+3072(%rdi), %zmm18
	vpsrld $10, AVX512_WOUT+3136(%rdi), %zmm26
	vpternlogd $0x96, %zmm18, %zmm17, %zmm16
	vpternlogd $0x96, %zmm26, %zmm25, %zmm24
	vpaddd AVX512_WOUT+2432(%rdi), %zmm16, %zmm16
	vpaddd AVX512_WOUT+2496(%rdi), %zmm24, %zmm24
	vmovdqa32 %zmm16, AVX512_WOUT+3328(%rdi)
	vmovdqa32 %zmm24, AVX512_WOUT+3392(%rdi)
	vprord $17, AVX512_WOUT+3200(%rdi), %zmm16
	vprord $17, AVX512_WOUT+3264(%rdi), %zmm24
	vprord $19, AVX512_WOUT+3200(%rdi), %zmm17
	vprord $19, AVX512_WOUT+3264(%rdi), %zmm25
	vpsrld $10, AVX512_WOUT+3200(%rdi), %zmm18
	vpsrld $10, AVX512_WOUT+3264(%rdi), %zmm26
	vpternlogd $0x96, %zmm18, %zmm17, %zmm16
	vpternlogd $0x96, %zmm26, %zmm25, %zmm24
	vpaddd AVX512_WOUT+2560(%rdi), %zmm16, %zmm16
	vpaddd AVX512_WOUT+2624(%rdi), %zmm24, %zmm24
	vmovdqa32 %zmm16, AVX512_WOUT+3456(%rdi)
	vmovdqa32 %zmm24, AVX512_WOUT+3520(%rdi)
	vprord $17, AVX512_WOUT+3328(%rdi), %zmm16
	vprord $17, AVX512_WOUT+3392(%rdi), %zmm24
	vprord $19, AVX512_WOUT+3328(%rdi), %zmm17
	vprord $19, AVX512_WOUT+3392(%rdi), %zmm25
	vpsrld $10, AVX512_WOUT+3328(%rdi), %zmm18
	vpsrld $10, AVX512_WOUT+3392(%rdi), %zmm26
	vpternlogd $0x96, %zmm18, %zmm17, %zmm16
	vpternlogd $0x96, %zmm26, %zmm25, %zmm24
	vpaddd AVX512_WOUT+2688(%rdi), %zmm16, %zmm16
	vpaddd AVX512_WOUT+2752(%rdi), %zmm24, %zmm24
	vmovdqa32 %zmm16, AVX512_WOUT+3584(%rdi)
	vmovdqa32 %zmm24, AVX512_WOUT+3648(%rdi)
	vprord $17, AVX512_WOUT+3456(%rdi), %zmm16
	vprord $17, AVX512_WOUT+3520(%rdi), %zmm24
	vprord $19, AVX512_WOUT+3456(%rdi), %zmm17
	vprord $19, AVX512_WOUT+3520(%rdi), %zmm25
	vpsrld $10, AVX512_WOUT+3456(%rdi), %zmm18
	vpsrld $10, AVX512_WOUT+3520(%rdi), %zmm26
	vpternlogd $0x96, %zmm18, %zmm17, %zmm16
	vpternlogd $0x96, %zmm26, %zmm25, %zmm24
	vpaddd AVX512_WOUT+2816(%rdi), %zmm16, %zmm16
	vpaddd AVX512_WOUT+2880(%rdi), %zmm24, %zmm24
	vmovdqa32 %zmm16, AVX512_WOUT+3712(%rdi)
	vmovdqa32 %zmm24, AVX512_WOUT+3776(%rdi)
	vprord $17, AVX512_WOUT+3584(%rdi), %zmm16
	vprord $17, AVX512_WOUT+3648(%rdi), %zmm24
	vprord $19, AVX512_WOUT+3584(%rdi), %zmm17
	vprord $19, AVX512_WOUT+3648(%rdi), %zmm25
	vpsrld $10, AVX512_WOUT+3584(%rdi), %zmm18
	vpsrld $10, AVX512_WOUT+3648(%rdi), %zmm26
	vpternlogd $0x96, %zmm18, %zmm17, %zmm16
	vpternlogd $0x96, %zmm26, %zmm25, %zmm24
	vpaddd AVX512_WOUT+2944(%rdi), %zmm16, %zmm16
	vpaddd AVX512_WOUT+3008(%rdi), %zmm24, %zmm24
	vpaddd AVX512_C+60(%rdi){1to16}, %zmm16, %zmm16
	vpaddd AVX512_C+60(%rdi){1to16}, %zmm24, %zmm24
	vmovdqa32 %zmm16, AVX512_WOUT+3840(%rdi)
	vmovdqa32 %zmm24, AVX512_WOUT+3904(%rdi)
	vprord $17, AVX512_WOUT+3712(%rdi), %zmm16
	vprord $17, AVX512_WOUT+3776(%rdi), %zmm24
	vprord $19, AVX512_WOUT+3712(%rdi), %zmm17
	vprord $19, AVX512_WOUT+3776(%rdi), %zmm25
	vpsrld $10, AVX512_WOUT+3712(%rdi), %zmm18
	vpsrld $10, AVX512_WOUT+3776(%rdi), %zmm26
	vpternlogd $0x96, %zmm18, %zmm17, %zmm16
	vpternlogd $0x96, %zmm26, %zmm25, %zmm24
	vprord $7, AVX512_WOUT+2048(%rdi), %zmm19
	vprord $7, AVX512_WOUT+2112(%rdi), %zmm27
	vprord $18, AVX512_WOUT+2048(%rdi), %zmm20
	vprord $18, AVX512_WOUT+2112(%rdi), %zmm28
	vpsrld $3, AVX512_WOUT+2048(%rdi), %zmm21
	vpsrld $3, AVX512_WOUT+2112(%rdi), %zmm29
	vpternlogd $0x96, %zmm21, %zmm20, %zmm19
	vpternlogd $0x96, %zmm29, %zmm28, %zmm27
	vpaddd %zmm19, %zmm16, %zmm16
	vpaddd %zmm27, %zmm24, %zmm24
	vpaddd AVX512_WOUT+3072(%rdi), %zmm16, %zmm16
	vpaddd AVX512_WOUT+3136(%rdi), %zmm24, %zmm24
	vpaddd AVX512_C+48(%rdi){1to16}, %zmm16, %zmm16
	vpaddd AVX512_C+48(%rdi){1to16}, %zmm24, %zmm24
	vmovdqa32 %zmm16, AVX512_WOUT+3968(%rdi)
	vmovdqa32 %zmm24, AVX512_WOUT+4032(%rdi)
	vmovdqa32 AVX512_WOUT+3840(%rdi), %zmm22
	vmovdqa32 AVX512_WOUT+3968(%rdi), %zmm23
	vmovdqa32 AVX512_WOUT+3904(%rdi), %zmm30
	vmovdqa32 AVX512_WOUT+4032(%rdi), %zmm31
	lea AVX512_WOUT+4096(%rdi), %r8
	lea AVX512_WOUT+7936(%rdi), %r10
.Louter_schedule:
	vprord $17, %zmm22, %zmm16
	vprord $17, %zmm30, %zmm24
	vprord $19, %zmm22, %zmm17
	vprord $19, %zmm30, %zmm25
	vpsrld $10, %zmm22, %zmm18
	vpsrld $10, %zmm30, %zmm26
	vpternlogd $0x96, %zmm18, %zmm17, %zmm16
	vpternlogd $0x96, %zmm26, %zmm25, %zmm24
	vprord $7, -1920(%r8), %zmm19
	vprord $7, -1856(%r8), %zmm27
	vprord $18, -1920(%r8), %zmm20
	vprord $18, -1856(%r8), %zmm28
	vpsrld $3, -1920(%r8), %zmm21
	vpsrld $3, -1856(%r8), %zmm29
	vpternlogd $0x96, %zmm21, %zmm20, %zmm19
	vpternlogd $0x96, %zmm29, %zmm28, %zmm27
	vpaddd %zmm19, %zmm16, %zmm16
	vpaddd %zmm27, %zmm24, %zmm24
	vpaddd -896(%r8), %zmm16, %zmm16
	vpaddd -832(%r8), %zmm24, %zmm24
	vpaddd -2048(%r8), %zmm16, %zmm22
	vpaddd -1984(%r8), %zmm24, %zmm30
	vmovdqa32 %zmm22, (%r8)
	vmovdqa32 %zmm30, 64(%r8)
	vprord $17, %zmm23, %zmm16
	vprord $17, %zmm31, %zmm24
	vprord $19, %zmm23, %zmm17
	vprord $19, %zmm31, %zmm25
	vpsrld $10, %zmm23, %zmm18
	vpsrld $10, %zmm31, %zmm26
	vpternlogd $0x96, %zmm18, %zmm17, %zmm16
	vpternlogd $0x96, %zmm26, %zmm25, %zmm24
	vprord $7, -1792(%r8), %zmm19
	vprord $7, -1728(%r8), %zmm27
	vprord $18, -1792(%r8), %zmm20
	vprord $18, -1728(%r8), %zmm28
	vpsrld $3, -1792(%r8), %zmm21
	vpsrld $3, -1728(%r8), %zmm29
	vpternlogd $0x96, %zmm21, %zmm20, %zmm19
	vpternlogd $0x96, %zmm29, %zmm28, %zmm27
	vpaddd %zmm19, %zmm16, %zmm16
	vpaddd %zmm27, %zmm24, %zmm24
	vpaddd -768(%r8), %zmm16, %zmm16
	vpaddd -704(%r8), %zmm24, %zmm24
	vpaddd -1920(%r8), %zmm16, %zmm23
	vpaddd -1856(%r8), %zmm24, %zmm31
	vmovdqa32 %zmm23, 128(%r8)
	vmovdqa32 %zmm31, 192(%r8)
	add $256, %r8
	cmp %r10, %r8
	jne .Louter_schedule
// Outer rounds 1..59; no a after round 56 is read.
	lea AVX512_WOUT+128(%rdi), %r8
	lea AVX512_K+4(%rdi), %r9
	lea AVX512_WOUT+7296(%rdi), %r10
.Louter_rounds:
	vpaddd (%r8), %zmm3, %zmm3
	vpaddd 64(%r8), %zmm11, %zmm11
	vpaddd (%r9){1to16}, %zmm3, %zmm3
	vpaddd (%r9){1to16}, %zmm11, %zmm11
	vprord $6, %zmm0, %zmm16
	vprord $6, %zmm8, %zmm24
	vprord $11, %zmm0, %zmm17
	vprord $11, %zmm8, %zmm25
	vprord $25, %zmm0, %zmm18
	vprord $25, %zmm8, %zmm26
	vpternlogd $0x96, %zmm18, %zmm17, %zmm16
	vpternlogd $0x96, %zmm26, %zmm25, %zmm24
	vmovdqa32 %zmm0, %zmm19
	vmovdqa32 %zmm8, %zmm27
	vpternlogd $0xca, %zmm2, %zmm1, %zmm19
	vpternlogd $0xca, %zmm10, %zmm9, %zmm27
	vpaddd %zmm16, %zmm3, %zmm3
	vpaddd %zmm24, %zmm11, %zmm11
	vpaddd %zmm19, %zmm3, %zmm3
	vpaddd %zmm27, %zmm11, %zmm11
	vpaddd %zmm3, %zmm7, %zmm7
	vpaddd %zmm11, %zmm15, %zmm15
	vprord $2, %zmm4, %zmm20
	vprord $2, %zmm12, %zmm28
	vprord $13, %zmm4, %zmm21
	vprord $13, %zmm12, %zmm29
	vprord $22, %zmm4, %zmm22
	vprord $22, %zmm12, %zmm30
	vpternlogd $0x96, %zmm22, %zmm21, %zmm20
	vpternlogd $0x96, %zmm30, %zmm29, %zmm28
	vmovdqa32 %zmm4, %zmm23
	vmovdqa32 %zmm12, %zmm31
	vpternlogd $0xe8, %zmm6, %zmm5, %zmm23
	vpternlogd $0xe8, %zmm14, %zmm13, %zmm31
	vpaddd %zmm20, %zmm3, %zmm3
	vpaddd %zmm28, %zmm11, %zmm11
	vpaddd %zmm23, %zmm3, %zmm3
	vpaddd %zmm31, %zmm11, %zmm11
	vpaddd 128(%r8), %zmm2, %zmm2
	vpaddd 192(%r8), %zmm10, %zmm10
	vpaddd 4(%r9){1to16}, %zmm2, %zmm2
	vpaddd 4(%r9){1to16}, %zmm10, %zmm10
	vprord $6, %zmm7, %zmm16
	vprord $6, %zmm15, %zmm24
	vprord $11, %zmm7, %zmm17
	vprord $11, %zmm15, %zmm25
	vprord $25, %zmm7, %zmm18
	vprord $25, %zmm15, %zmm26
	vpternlogd $0x96, %zmm18, %zmm17, %zmm16
	vpternlogd $0x96, %zmm26, %zmm25, %zmm24
	vmovdqa32 %zmm7, %zmm19
	vmovdqa32 %zmm15, %zmm27
	vpternlogd $0xca, %zmm1, %zmm0, %zmm19
	vpternlogd $0xca, %zmm9, %zmm8, %zmm27
	vpaddd %zmm16, %zmm2, %zmm2
	vpaddd %zmm24, %zmm10, %zmm10
	vpaddd %zmm19, %zmm2, %zmm2
	vpaddd %zmm27, %zmm10, %zmm10
	vpaddd %zmm2, %zmm6, %zmm6
	vpaddd %zmm10, %zmm14, %zmm14
	vprord $2, %zmm3, %zmm20
	vprord $2, %zmm11, %zmm28
	vprord $13, %zmm3, %zmm21
	vprord $13, %zmm11, %zmm29
	vprord $22, %zmm3, %zmm22
	vprord $22, %zmm11, %zmm30
	vpternlogd $0x96, %zmm22, %zmm21, %zmm20
	vpternlogd $0x96, %zmm30, %zmm29, %zmm28
	vmovdqa32 %zmm3, %zmm23
	vmovdqa32 %zmm11, %zmm31
	vpternlogd $0xe8, %zmm5, %zmm4, %zmm23
	vpternlogd $0xe8, %zmm13, %zmm12, %zmm31
	vpaddd %zmm20, %zmm2, %zmm2
	vpaddd %zmm28, %zmm10, %zmm10
	vpaddd %zmm23, %zmm2, %zmm2
	vpaddd %zmm31, %zmm10, %zmm10
	vpaddd 256(%r8), %zmm1, %zmm1
	vpaddd 320(%r8), %zmm9, %zmm9
	vpaddd 8(%r9){1to16}, %zmm1, %zmm1
	vpaddd 8(%r9){1to16}, %zmm9, %zmm9
	vprord $6, %zmm6, %zmm16
	vprord $6, %zmm14, %zmm24
	vprord $11, %zmm6, %zmm17
	vprord $11, %zmm14, %zmm25
	vprord $25, %zmm6, %zmm18
	vprord $25, %zmm14, %zmm26
	vpternlogd $0x96, %zmm18, %zmm17, %zmm16
	vpternlogd $0x96, %zmm26, %zmm25, %zmm24
	vmovdqa32 %zmm6, %zmm19
	vmovdqa32 %zmm14, %zmm27
	vpternlogd $0xca, %zmm0, %zmm7, %zmm19
	vpternlogd $0xca, %zmm8, %zmm15, %zmm27
	vpaddd %zmm16, %zmm1, %zmm1
	vpaddd %zmm24, %zmm9, %zmm9
	vpaddd %zmm19, %zmm1, %zmm1
	vpaddd %zmm27, %zmm9, %zmm9
	vpaddd %zmm1, %zmm5, %zmm5
	vpaddd %zmm9, %zmm13, %zmm13
	vprord $2, %zmm2, %zmm20
	vprord $2, %zmm10, %zmm28
	vprord $13, %zmm2, %zmm21
	vprord $13, %zmm10, %zmm29
	vprord $22, %zmm2, %zmm22
	vprord $22, %zmm10, %zmm30
	vpternlogd $0x96, %zmm22, %zmm21, %zmm20
	vpternlogd $0x96, %zmm30, %zmm29, %zmm28
	vmovdqa32 %zmm2, %zmm23
	vmovdqa32 %zmm10, %zmm31
	vpternlogd $0xe8, %zmm4, %zmm3, %zmm23
	vpternlogd $0xe8, %zmm12, %zmm11, %zmm31
	vpaddd %zmm20, %zmm1, %zmm1
	vpaddd %zmm28, %zmm9, %zmm9
	vpaddd %zmm23, %zmm1, %zmm1
	vpaddd %zmm31, %zmm9, %zmm9
	vpaddd 384(%r8), %zmm0, %zmm0
	vpaddd 448(%r8), %zmm8, %zmm8
	vpaddd 12(%r9){1to16}, %zmm0, %zmm0
	vpaddd 12(%r9){1to16}, %zmm8, %zmm8
	vprord $6, %zmm5, %zmm16
	vprord $6, %zmm13, %zmm24
	vprord $11, %zmm5, %zmm17
	vprord $11, %zmm13, %zmm25
	vprord $25, %zmm5, %zmm18
	vprord $25, %zmm13, %zmm26
	vpternlogd $0x96, %zmm18, %zmm17, %zmm16
	vpternlogd $0x96, %zmm26, %zmm25, %zmm24
	vmovdqa32 %zmm5, %zmm19
	vmovdqa32 %zmm13, %zmm27
	vpternlogd $0xca, %zmm7, %zmm6, %zmm19
	vpternlogd $0xca, %zmm15, %zmm14, %zmm27
	vpaddd %zmm16, %zmm0, %zmm0
	vpaddd %zmm24, %zmm8, %zmm8
	vpaddd %zmm19, %zmm0, %zmm0
	vpaddd %zmm27, %zmm8, %zmm8
	vpaddd %zmm0, %zmm4, %zmm4
	vpaddd %zmm8, %zmm12, %zmm12
	vprord $2, %zmm1, %zmm20
	vprord $2, %zmm9, %zmm28
	vprord $13, %zmm1, %zmm21
	vprord $13, %zmm9, %zmm29
	vprord $22, %zmm1, %zmm22
	vprord $22, %zmm9, %zmm30
	vpternlogd $0x96, %zmm22, %zmm21, %zmm20
	vpternlogd $0x96, %zmm30, %zmm29, %zmm28
	vmovdqa32 %zmm1, %zmm23
	vmovdqa32 %zmm9, %zmm31
	vpternlogd $0xe8, %zmm3, %zmm2, %zmm23
	vpternlogd $0xe8, %zmm11, %zmm10, %zmm31
	vpaddd %zmm20, %zmm0, %zmm0
	vpaddd %zmm28, %zmm8, %zmm8
	vpaddd %zmm23, %zmm0, %zmm0
	vpaddd %zmm31, %zmm8, %zmm8
	vpaddd 512(%r8), %zmm7, %zmm7
	vpaddd 576(%r8), %zmm15, %zmm15
	vpaddd 16(%r9){1to16}, %zmm7, %zmm7
	vpaddd 16(%r9){1to16}, %zmm15, %zmm15
	vprord $6, %zmm4, %zmm16
	vprord $6, %zmm12, %zmm24
	vprord $11, %zmm4, %zmm17
	vprord $11, %zmm12, %zmm25
	vprord $25, %zmm4, %zmm18
	vprord $25, %zmm12, %zmm26
	vpternlogd $0x96, %zmm18, %zmm17, %zmm16
	vpternlogd $0x96, %zmm26, %zmm25, %zmm24
	vmovdqa32 %zmm4, %zmm19
	vmovdqa32 %zmm12, %zmm27
	vpternlogd $0xca, %zmm6, %zmm5, %zmm19
	vpternlogd $0xca, %zmm14, %zmm13, %zmm27
	vpaddd %zmm16, %zmm7, %zmm7
	vpaddd %zmm24, %zmm15, %zmm15
	vpaddd %zmm19, %zmm7, %zmm7
	vpaddd %zmm27, %zmm15, %zmm15
	vpaddd %zmm7, %zmm3, %zmm3
	vpaddd %zmm15, %zmm11, %zmm11
	vprord $2, %zmm0, %zmm20
	vprord $2, %zmm8, %zmm28
	vprord $13, %zmm0, %zmm21
	vprord $13, %zmm8, %zmm29
	vprord $22, %zmm0, %zmm22
	vprord $22, %zmm8, %zmm30
	vpternlogd $0x96, %zmm22, %zmm21, %zmm20
	vpternlogd $0x96, %zmm30, %zmm29, %zmm28
	vmovdqa32 %zmm0, %zmm23
	vmovdqa32 %zmm8, %zmm31
	vpternlogd $0xe8, %zmm2, %zmm1, %zmm23
	vpternlogd $0xe8, %zmm10, %zmm9, %zmm31
	vpaddd %zmm20, %zmm7, %zmm7
	vpaddd %zmm28, %zmm15, %zmm15
	vpaddd %zmm23, %zmm7, %zmm7
	vpaddd %zmm31, %zmm15, %zmm15
	vpaddd 640(%r8), %zmm6, %zmm6
	vpaddd 704(%r8), %zmm14, %zmm14
	vpaddd 20(%r9){1to16}, %zmm6, %zmm6
	vpaddd 20(%r9){1to16}, %zmm14, %zmm14
	vprord $6, %zmm3, %zmm16
	vprord $6, %zmm11, %zmm24
	vprord $11, %zmm3, %zmm17
	vprord $11, %zmm11, %zmm25
	vprord $25, %zmm3, %zmm18
	vprord $25, %zmm11, %zmm26
	vpternlogd $0x96, %zmm18, %zmm17, %zmm16
	vpternlogd $0x96, %zmm26, %zmm25, %zmm24
	vmovdqa32 %zmm3, %zmm19
	vmovdqa32 %zmm11, %zmm27
	vpternlogd $0xca, %zmm5, %zmm4, %zmm19
	vpternlogd $0xca, %zmm13, %zmm12, %zmm27
	vpaddd %zmm16, %zmm6, %zmm6
	vpaddd %zmm24, %zmm14, %zmm14
	vpaddd %zmm19, %zmm6, %zmm6
	vpaddd %zmm27, %zmm14, %zmm14
	vpaddd %zmm6, %zmm2, %zmm2
	vpaddd %zmm14, %zmm10, %zmm10
	vprord $2, %zmm7, %zmm20
	vprord $2, %zmm15, %zmm28
	vprord $13, %zmm7, %zmm21
	vprord $13, %zmm15, %zmm29
	vprord $22, %zmm7, %zmm22
	vprord $22, %zmm15, %zmm30
	vpternlogd $0x96, %zmm22, %zmm21, %zmm20
	vpternlogd $0x96, %zmm30, %zmm29, %zmm28
	vmovdqa32 %zmm7, %zmm23
	vmovdqa32 %zmm15, %zmm31
	vpternlogd $0xe8, %zmm1, %zmm0, %zmm23
	vpternlogd $0xe8, %zmm9, %zmm8, %zmm31
	vpaddd %zmm20, %zmm6, %zmm6
	vpaddd %zmm28, %zmm14, %zmm14
	vpaddd %zmm23, %zmm6, %zmm6
	vpaddd %zmm31, %zmm14, %zmm14
	vpaddd 768(%r8), %zmm5, %zmm5
	vpaddd 832(%r8), %zmm13, %zmm13
	vpaddd 24(%r9){1to16}, %zmm5, %zmm5
	vpaddd 24(%r9){1to16}, %zmm13, %zmm13
	vprord $6, %zmm2, %zmm16
	vprord $6, %zmm10, %zmm24
	vprord $11, %zmm2, %zmm17
	vprord $11, %zmm10, %zmm25
	vprord $25, %zmm2, %zmm18
	vprord $25, %zmm10, %zmm26
	vpternlogd $0x96, %zmm18, %zmm17, %zmm16
	vpternlogd $0x96, %zmm26, %zmm25, %zmm24
	vmovdqa32 %zmm2, %zmm19
	vmovdqa32 %zmm10, %zmm27
	vpternlogd $0xca, %zmm4, %zmm3, %zmm19
	vpternlogd $0xca, %zmm12, %zmm11, %zmm27
	vpaddd %zmm16, %zmm5, %zmm5
	vpaddd %zmm24, %zmm13, %zmm13
	vpaddd %zmm19, %zmm5, %zmm5
	vpaddd %zmm27, %zmm13, %zmm13
	vpaddd %zmm5, %zmm1, %zmm1
	vpaddd %zmm13, %zmm9, %zmm9
	vprord $2, %zmm6, %zmm20
	vprord $2, %zmm14, %zmm28
	vprord $13, %zmm6, %zmm21
	vprord $13, %zmm14, %zmm29
	vprord $22, %zmm6, %zmm22
	vprord $22, %zmm14, %zmm30
	vpternlogd $0x96, %zmm22, %zmm21, %zmm20
	vpternlogd $0x96, %zmm30, %zmm29, %zmm28
	vmovdqa32 %zmm6, %zmm23
	vmovdqa32 %zmm14, %zmm31
	vpternlogd $0xe8, %zmm0, %zmm7, %zmm23
	vpternlogd $0xe8, %zmm8, %zmm15, %zmm31
	vpaddd %zmm20, %zmm5, %zmm5
	vpaddd %zmm28, %zmm13, %zmm13
	vpaddd %zmm23, %zmm5, %zmm5
	vpaddd %zmm31, %zmm13, %zmm13
	vpaddd 896(%r8), %zmm4, %zmm4
	vpaddd 960(%r8), %zmm12, %zmm12
	vpaddd 28(%r9){1to16}, %zmm4, %zmm4
	vpaddd 28(%r9){1to16}, %zmm12, %zmm12
	vprord $6, %zmm1, %zmm16
	vprord $6, %zmm9, %zmm24
	vprord $11, %zmm1, %zmm17
	vprord $11, %zmm9, %zmm25
	vprord $25, %zmm1, %zmm18
	vprord $25, %zmm9, %zmm26
	vpternlogd $0x96, %zmm18, %zmm17, %zmm16
	vpternlogd $0x96, %zmm26, %zmm25, %zmm24
	vmovdqa32 %zmm1, %zmm19
	vmovdqa32 %zmm9, %zmm27
	vpternlogd $0xca, %zmm3, %zmm2, %zmm19
	vpternlogd $0xca, %zmm11, %zmm10, %zmm27
	vpaddd %zmm16, %zmm4, %zmm4
	vpaddd %zmm24, %zmm12, %zmm12
	vpaddd %zmm19, %zmm4, %zmm4
	vpaddd %zmm27, %zmm12, %zmm12
	vpaddd %zmm4, %zmm0, %zmm0
	vpaddd %zmm12, %zmm8, %zmm8
	vprord $2, %zmm5, %zmm20
	vprord $2, %zmm13, %zmm28
	vprord $13, %zmm5, %zmm21
	vprord $13, %zmm13, %zmm29
	vprord $22, %zmm5, %zmm22
	vprord $22, %zmm13, %zmm30
	vpternlogd $0x96, %zmm22, %zmm21, %zmm20
	vpternlogd $0x96, %zmm30, %zmm29, %zmm28
	vmovdqa32 %zmm5, %zmm23
	vmovdqa32 %zmm13, %zmm31
	vpternlogd $0xe8, %zmm7, %zmm6, %zmm23
	vpternlogd $0xe8, %zmm15, %zmm14, %zmm31
	vpaddd %zmm20, %zmm4, %zmm4
	vpaddd %zmm28, %zmm12, %zmm12
	vpaddd %zmm23, %zmm4, %zmm4
	vpaddd %zmm31, %zmm12, %zmm12
	add $1024, %r8
	add $32, %r9
	cmp %r10, %r8
	jne .Louter_rounds
	vpaddd AVX512_WOUT+7296(%rdi), %zmm3, %zmm3
	vpaddd AVX512_WOUT+7360(%rdi), %zmm11, %zmm11
	vpaddd AVX512_K+228(%rdi){1to16}, %zmm3, %zmm3
	vpaddd AVX512_K+228(%rdi){1to16}, %zmm11, %zmm11
	vprord $6, %zmm0, %zmm16
	vprord $6, %zmm8, %zmm24
	vprord $11, %zmm0, %zmm17
	vprord $11, %zmm8, %zmm25
	vprord $25, %zmm0, %zmm18
	vprord $25, %zmm8, %zmm26
	vpternlogd $0x96, %zmm18, %zmm17, %zmm16
	vpternlogd $0x96, %zmm26, %zmm25, %zmm24
	vmovdqa32 %zmm0, %zmm19
	vmovdqa32 %zmm8, %zmm27
	vpternlogd $0xca, %zmm2, %zmm1, %zmm19
	vpternlogd $0xca, %zmm10, %zmm9, %zmm27
	vpaddd %zmm16, %zmm3, %zmm3
	vpaddd %zmm24, %zmm11, %zmm11
	vpaddd %zmm19, %zmm3, %zmm3
	vpaddd %zmm27, %zmm11, %zmm11
	vpaddd %zmm3, %zmm7, %zmm7
	vpaddd %zmm11, %zmm15, %zmm15
	vpaddd AVX512_WOUT+7424(%rdi), %zmm2, %zmm2
	vpaddd AVX512_WOUT+7488(%rdi), %zmm10, %zmm10
	vpaddd AVX512_K+232(%rdi){1to16}, %zmm2, %zmm2
	vpaddd AVX512_K+232(%rdi){1to16}, %zmm10, %zmm10
	vprord $6, %zmm7, %zmm16
	vprord $6, %zmm15, %zmm24
	vprord $11, %zmm7, %zmm17
	vprord $11, %zmm15, %zmm25
	vprord $25, %zmm7, %zmm18
	vprord $25, %zmm15, %zmm26
	vpternlogd $0x96, %zmm18, %zmm17, %zmm16
	vpternlogd $0x96, %zmm26, %zmm25, %zmm24
	vmovdqa32 %zmm7, %zmm19
	vmovdqa32 %zmm15, %zmm27
	vpternlogd $0xca, %zmm1, %zmm0, %zmm19
	vpternlogd $0xca, %zmm9, %zmm8, %zmm27
	vpaddd %zmm16, %zmm2, %zmm2
	vpaddd %zmm24, %zmm10, %zmm10
	vpaddd %zmm19, %zmm2, %zmm2
	vpaddd %zmm27, %zmm10, %zmm10
	vpaddd %zmm2, %zmm6, %zmm6
	vpaddd %zmm10, %zmm14, %zmm14
	vpaddd AVX512_WOUT+7552(%rdi), %zmm1, %zmm1
	vpaddd AVX512_WOUT+7616(%rdi), %zmm9, %zmm9
	vpaddd AVX512_K+236(%rdi){1to16}, %zmm1, %zmm1
	vpaddd AVX512_K+236(%rdi){1to16}, %zmm9, %zmm9
	vprord $6, %zmm6, %zmm16
	vprord $6, %zmm14, %zmm24
	vprord $11, %zmm6, %zmm17
	vprord $11, %zmm14, %zmm25
	vprord $25, %zmm6, %zmm18
	vprord $25, %zmm14, %zmm26
	vpternlogd $0x96, %zmm18, %zmm17, %zmm16
	vpternlogd $0x96, %zmm26, %zmm25, %zmm24
	vmovdqa32 %zmm6, %zmm19
	vmovdqa32 %zmm14, %zmm27
	vpternlogd $0xca, %zmm0, %zmm7, %zmm19
	vpternlogd $0xca, %zmm8, %zmm15, %zmm27
	vpaddd %zmm16, %zmm1, %zmm1
	vpaddd %zmm24, %zmm9, %zmm9
	vpaddd %zmm19, %zmm1, %zmm1
	vpaddd %zmm27, %zmm9, %zmm9
	vpaddd %zmm1, %zmm5, %zmm5
	vpaddd %zmm9, %zmm13, %zmm13
// Round 60, only its new e: with IV7 added, H7. Then the word-7 test.
	vpaddd AVX512_WOUT+7680(%rdi), %zmm0, %zmm0
	vpaddd AVX512_WOUT+7744(%rdi), %zmm8, %zmm8
	vpaddd AVX512_C+64(%rdi){1to16}, %zmm0, %zmm0
	vpaddd AVX512_C+64(%rdi){1to16}, %zmm8, %zmm8
	vprord $6, %zmm5, %zmm16
	vprord $6, %zmm13, %zmm24
	vprord $11, %zmm5, %zmm17
	vprord $11, %zmm13, %zmm25
	vprord $25, %zmm5, %zmm18
	vprord $25, %zmm13, %zmm26
	vpternlogd $0x96, %zmm18, %zmm17, %zmm16
	vpternlogd $0x96, %zmm26, %zmm25, %zmm24
	vmovdqa32 %zmm5, %zmm19
	vmovdqa32 %zmm13, %zmm27
	vpternlogd $0xca, %zmm7, %zmm6, %zmm19
	vpternlogd $0xca, %zmm15, %zmm14, %zmm27
	vpaddd %zmm16, %zmm0, %zmm0
	vpaddd %zmm24, %zmm8, %zmm8
	vpaddd %zmm19, %zmm0, %zmm0
	vpaddd %zmm27, %zmm8, %zmm8
	vpaddd %zmm0, %zmm4, %zmm4
	vpaddd %zmm8, %zmm12, %zmm12
	vprord $8, %zmm4, %zmm20
	vprord $8, %zmm12, %zmm28
	vprord $24, %zmm4, %zmm21
	vprord $24, %zmm12, %zmm29
	vpternlogd $0xe4, AVX512_C+72(%rdi){1to16}, %zmm21, %zmm20
	vpternlogd $0xe4, AVX512_C+72(%rdi){1to16}, %zmm29, %zmm28
	vpcmpud $2, AVX512_C+68(%rdi){1to16}, %zmm20, %k1
	vpcmpud $2, AVX512_C+68(%rdi){1to16}, %zmm28, %k2
	kmovw %k1, %eax
	kmovw %k2, %r11d
	shl $16, %r11d
	or %r11d, %eax
	mov %eax, (%rcx)
	add $32, %esi
	add $4, %rcx
	dec %edx
	jnz .Lgroup
	vzeroupper
	ret
#if defined(__ELF__)
	.size vorn_avx512_scan, .-vorn_avx512_scan
#endif
#if defined(__ELF__)
	.section .note.GNU-stack,"",@progbits
#endif
