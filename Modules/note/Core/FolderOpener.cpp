#include "note/Core/FolderOpener.h"

#include "ZentBase/ChildProcess.h"

#include <cerrno>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace note {

bool showFolder(const std::string& folder) {
    // xdg-open hands the folder to whichever file manager the desktop prefers; an argv and no
    // shell, so no folder name is ever read as a command.
    auto program = zent::findProgram("xdg-open");
    if (!program) return false;
    std::string path = program->string();
    std::vector<std::string> args{"xdg-open", folder};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t files;
    posix_spawnattr_t attrs;
    posix_spawn_file_actions_init(&files);
    posix_spawnattr_init(&attrs);
    // Our stdout is the message channel: the file manager gets none of our descriptors.
    for (int fd = 0; fd < 3; ++fd) posix_spawn_file_actions_addopen(&files, fd, "/dev/null", fd == 0 ? O_RDONLY : O_WRONLY, 0);
    // A session of its own: the file manager lives on after us and no signal of ours reaches it.
    posix_spawnattr_setflags(&attrs, POSIX_SPAWN_SETSID);
    pid_t pid = -1;
    int started = posix_spawn(&pid, path.c_str(), &files, &attrs, argv.data(), environ);
    posix_spawn_file_actions_destroy(&files);
    posix_spawnattr_destroy(&attrs);
    if (started != 0) return false;
    // Nobody waits for it, but it is reaped whenever it ends; it is never ended by us.
    std::thread([pid] {
        int status = 0;
        while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
        }
    }).detach();
    return true;
}

}  // namespace note
