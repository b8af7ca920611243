#pragma once

#include <csignal>
#include <sys/resource.h>

namespace olvane::test {

// While it lives no file can grow past maxBytes (by default not at all), as on a full disk, and
// root is held to it too: writes past it fail with EFBIG, even over bytes the file already has (the
// signal that would end the process is ignored meanwhile). Output the test writes to a file is lost
// meanwhile as well.
class NoFileGrows
{
public:
    explicit NoFileGrows(rlim_t maxBytes = 0)
    {
        ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_before);
        rlimit limited = m_before;
        limited.rlim_cur = maxBytes;
        ::setrlimit(RLIMIT_FSIZE, &limited);
    }
    ~NoFileGrows()
    {
        ::setrlimit(RLIMIT_FSIZE, &m_before);
        ::signal(SIGXFSZ, SIG_DFL);
    }
    NoFileGrows(const NoFileGrows &) = delete;
    NoFileGrows &operator=(const NoFileGrows &) = delete;

private:
    rlimit m_before{};
};

} // namespace olvane::test
