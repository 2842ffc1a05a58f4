# Toolchain for the x86-32 build: the host compiler in -m32 mode against Debian's
# multiarch i386 libraries; tests run under qemu-i386.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR i686)
set(CMAKE_C_COMPILER gcc)
set(CMAKE_CXX_COMPILER g++)
set(CMAKE_C_FLAGS_INIT "-m32 -msse2 -mfpmath=sse")
set(CMAKE_CXX_FLAGS_INIT "-m32 -msse2 -mfpmath=sse")
set(CMAKE_EXE_LINKER_FLAGS_INIT "-m32")
set(CMAKE_SHARED_LINKER_FLAGS_INIT "-m32")
set(CMAKE_LIBRARY_ARCHITECTURE i386-linux-gnu)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
# The emulated CPU has no AVX: Mesa's llvmpipe, which draws every test's GL, picks its
# code from the CPU's features, and its AVX2 gathers (vpgatherdd, reached from
# glReadPixels) crash under qemu's emulation of them. A Nehalem (SSE4.2) makes it
# generate code qemu runs exactly. The tests' environment carries it too (QEMU_CPU).
set(CORVANE_QEMU_CPU Nehalem)
set(CMAKE_CROSSCOMPILING_EMULATOR qemu-i386 -cpu ${CORVANE_QEMU_CPU})
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/i386-linux-gnu/pkgconfig:/usr/share/pkgconfig")
