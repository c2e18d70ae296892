#pragma once

namespace zent {

// Base of the service objects a shell offers under a capability name; a bundle asks for
// one by interface and gets it only when the object implements that interface.
class ZentService {
public:
    virtual ~ZentService() = default;
};

}  // namespace zent
