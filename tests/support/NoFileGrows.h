#pragma once

#include <csignal>
#include <sys/resource.h>

namespace olvane::test {

// While it lives no file can grow, as on a full disk, and root is held to it too: writes fail
// with EFBIG (the signal that would end the process is ignored meanwhile). Output the test writes
// to a file is lost meanwhile as well.
class NoFileGrows
{
public:
    NoFileGrows()
    {
        ::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &m_before);
        rlimit none = m_before;
        none.rlim_cur = 0;
        ::setrlimit(RLIMIT_FSIZE, &none);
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
