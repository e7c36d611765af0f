# The hardening every program and library of the tree is built with, set once
# here for every folder (the top-level file includes it before its
# subdirectories), the flags distributions build their packages with:
#   - _FORTIFY_SOURCE=2: the C library's checked forms of memcpy, snprintf
#     and the like wherever the compiler knows a buffer's size (it needs
#     optimisation, so not in a Debug build; and not in a sanitized one,
#     whose run-time library checks the same calls itself);
#   - -fstack-protector-strong: a canary in every function with an array or
#     an address-taken local;
#   - Linux: position-independent executables (ASLR), and full RELRO with
#     immediate binding (-z relro -z now), so the relocated data and the
#     whole global offset table are read-only before main() runs;
#   - Windows: ASLR with 64-bit (high-entropy) addresses and DEP, the
#     --dynamicbase --nxcompat --high-entropy-va bits of the PE header.
# The nonce-scanning kernels (mining/kernels/) are the one exception, through
# vorn_hot_code() below: they keep the checked functions (they call none in
# their loops) but not the stack protector, whose canary in the AVX2 kernel's
# round functions cost 2% of its hash rate in paired --benchmark runs. Their
# arrays are fixed-size message schedules and states, indexed by constants;
# no length from outside reaches them.

# Ubuntu's compiler defines _FORTIFY_SOURCE itself: undefined first, so one
# level is in force everywhere.
if(NOT VORN_SANITIZE)
  add_compile_options("$<$<AND:$<COMPILE_LANGUAGE:C,CXX>,$<NOT:$<CONFIG:Debug>>>:-U_FORTIFY_SOURCE;-D_FORTIFY_SOURCE=2>")
endif()
add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-fstack-protector-strong>)

if(WIN32)
  # MinGW keeps the stack protector's and the checked functions' run time in
  # libssp, linked in (statically, with the rest) when the link also names
  # the option.
  add_link_options(-fstack-protector-strong
    -Wl,--dynamicbase -Wl,--nxcompat -Wl,--high-entropy-va)
else()
  # -fPIE rather than CMake's position-independent code, which compiles the
  # static libraries with -fPIC: code for a shared library, whose calls
  # between global functions the compiler must not inline.
  add_compile_options($<$<COMPILE_LANGUAGE:C,CXX>:-fPIE>)
  add_link_options(-pie -Wl,-z,relro -Wl,-z,now)
endif()

# vorn_hot_code(TARGET): TARGET is hashing code whose speed is the product;
# it is built without the stack protector (see above).
function(vorn_hot_code target)
  target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:C,CXX>:-fno-stack-protector>)
endfunction()
