/*
 * FileSizeLimit's constructor saves the current RLIMIT_FSIZE soft and hard limits and the SIGXFSZ
 * handler, lowers the soft limit to the given size and ignores the signal. The destructor puts
 * both back.
 */
#include "files_test_util.h"

#include <csignal>
#include <sys/resource.h>

namespace velmo::test {

FileSizeLimit::FileSizeLimit(qint64 bytes)
{
    rlimit old{};
    getrlimit(RLIMIT_FSIZE, &old);
    m_old[0] = qint64(old.rlim_cur);
    m_old[1] = qint64(old.rlim_max);
    m_oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit limit{rlim_t(bytes), old.rlim_max};
    setrlimit(RLIMIT_FSIZE, &limit);
}

FileSizeLimit::~FileSizeLimit()
{
    rlimit old{rlim_t(m_old[0]), rlim_t(m_old[1])};
    setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, m_oldHandler);
}

} // namespace velmo::test
