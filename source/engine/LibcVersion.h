#pragma once

#include <cstdlib> // the C library's own macros, __GLIBC__ among them

#ifdef __GLIBC__
#include <gnu/libc-version.h>
#endif

namespace Dulo
{
// The minor version of the GNU C library the program runs on (36 for
// 2.36), as the loaded library reports it, which may differ from the one
// it was built against; -1 for another C library or another major version.
// The library-exact lane form of the sine (LibrarySine.h) asks it, since
// it matches one range of the library's versions.
inline int glibcMinorVersion() noexcept
{
#ifdef __GLIBC__
    const char* version = gnu_get_libc_version();
    int major = 0, minor = 0;
    for (; *version >= '0' && *version <= '9'; ++version)
        major = 10 * major + (*version - '0');
    if (major != 2 || *version != '.')
        return -1;
    for (++version; *version >= '0' && *version <= '9'; ++version)
        minor = 10 * minor + (*version - '0');
    return minor;
#else
    return -1;
#endif
}
} // namespace Dulo
