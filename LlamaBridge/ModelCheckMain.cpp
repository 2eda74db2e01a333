// marovel-model-check MODEL CONTEXT PROMPT GRAMMAR
//
// Loads a model file once and generates one token, as the application's first load of it
// does, then says how it went. The application runs this before it loads a file it has
// not loaded before: a file that makes llama.cpp abort ends this process, not the
// application. It hands over the file it will load as a descriptor, named
// /proc/self/fd/N, so this checks that very file whatever its name names by then. Exit status: 0 loaded and generated ("ok" on stdout), 2 not loaded,
// 3 loaded but no token, 64 wrong arguments or no regular file at MODEL.
#include "LlamaBridge.h"

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char **argv)
{
    if (argc != 5)
        return 64;
    // The check ends with the application that asked for it.
    ::prctl(PR_SET_PDEATHSIG, SIGKILL);
    // A pipe or a device under the name never holds the check.
    const int fd = ::open(argv[1], O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    struct stat info;
    if (fd < 0 || ::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode))
        return 64;
    const std::string path = "/proc/self/fd/" + std::to_string(fd);
    const int context = std::atoi(argv[2]);

    lb_handle *model = lb_load(path.c_str(), context, -1);
    if (!model)
        return 2;
    char out[8] = {};
    const int written = lb_generate(model, argv[3], argv[4], 1, out, int32_t(sizeof out));
    lb_free(model);
    ::close(fd);
    if (written < 0)
        return 3;
    std::fputs("ok\n", stdout);
    return 0;
}
