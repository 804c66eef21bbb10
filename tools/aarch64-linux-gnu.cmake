# CMake toolchain file: cross-builds DULO for 64-bit Arm Linux (aarch64) on a
# Debian x86_64 machine with Debian's cross compiler and arm64 multiarch
# packages (tools/install-deps.sh --cross installs them), and runs the
# aarch64 programs that the build and CTest start under qemu-user.
#   tools/build.sh build/aarch64 Release \
#       -DCMAKE_TOOLCHAIN_FILE=tools/aarch64-linux-gnu.cmake -DDULO_BUILD_TESTS=ON

set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(CMAKE_C_COMPILER aarch64-linux-gnu-gcc)
set(CMAKE_CXX_COMPILER aarch64-linux-gnu-g++)
set(CMAKE_LIBRARY_ARCHITECTURE aarch64-linux-gnu)

# Headers, libraries and CMake packages: the cross compiler's own sysroot
# and the arm64 multiarch folders (/usr/lib/aarch64-linux-gnu and
# /usr/include/aarch64-linux-gnu, found under / through the library
# architecture); programs are the build machine's.
set(CMAKE_FIND_ROOT_PATH /usr/aarch64-linux-gnu /)
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# pkg-config (JUCE asks it for alsa, freetype2, libpng and libjpeg) reads
# the arm64 .pc files only, never the build machine's.
set(ENV{PKG_CONFIG_LIBDIR} "/usr/lib/aarch64-linux-gnu/pkgconfig:/usr/share/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")

# Debian's JUCE CMake package is the x86_64 one: it is what provides
# juceaide, a build tool that runs on this machine (it is an imported target,
# so CMake starts it without the emulator below). JUCE's sources are the same
# for every architecture.
set(JUCE_DIR /usr/lib/x86_64-linux-gnu/cmake/JUCE-7.0.5 CACHE PATH "Debian's JUCE CMake package")

# CMake puts the emulator in front of every program of this build that a
# custom command or a test runs: the unit tests (gtest_discover_tests lists
# them through it too) and JUCE's juce_lv2_helper, which loads the built
# aarch64 LV2 plug-in to write its .ttl files. -L makes qemu look for the
# aarch64 loader and libraries under the cross compiler's folder first;
# LD_LIBRARY_PATH keeps that loader with the C library of the same glibc
# build (the cross compiler's), where it would otherwise take the arm64
# multiarch libc6 of another Debian revision from /usr/lib/aarch64-linux-gnu.
# The other libraries (ALSA, freetype, ...) come from the arm64 packages.
set(CMAKE_CROSSCOMPILING_EMULATOR
    /usr/bin/qemu-aarch64 -L /usr/aarch64-linux-gnu -E LD_LIBRARY_PATH=/usr/aarch64-linux-gnu/lib)
