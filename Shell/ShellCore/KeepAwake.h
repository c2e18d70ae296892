#pragma once
// Keeps the machine from going idle or to sleep while the user asks for it, by holding a lock
// of the system's inhibitor service. The shell drives it from the battery module's setting.
#include <functional>
#include <string>

namespace zent::shell {

class Inhibitor {
public:
    virtual ~Inhibitor() = default;
    // A lock that lasts while the returned descriptor stays open. Throws std::runtime_error
    // when the system offers none.
    virtual int inhibit(const std::string& what, const std::string& who, const std::string& why,
                        const std::string& mode) = 0;
};

class KeepAwake {
public:
    using Log = std::function<void(const std::string& line)>;

    KeepAwake(Inhibitor& inhibitor, Log log);
    ~KeepAwake();  // lets go of a lock still held
    KeepAwake(const KeepAwake&) = delete;
    KeepAwake& operator=(const KeepAwake&) = delete;

    // Takes the lock when wanted and not held, lets it go when held and no longer wanted.
    void setWanted(bool wanted);
    bool held() const { return lock_ >= 0; }

private:
    void release();

    Inhibitor& inhibitor_;
    Log log_;
    int lock_ = -1;
    bool reported_ = false;
};

}  // namespace zent::shell
