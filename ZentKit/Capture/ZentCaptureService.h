#pragma once
// The screen-capture service a shell offers under the capability name "capture".
#include "ZentKit/Capture/ZentDisplayShot.h"
#include "ZentKit/Capture/ZentWindowRect.h"
#include "ZentKit/Outcome.h"
#include "ZentKit/ZentService.h"

#include <functional>
#include <memory>
#include <vector>

namespace zent {

class ZentCaptureService : public ZentService {
public:
    using Shots = std::vector<std::shared_ptr<ZentDisplayShot>>;

    virtual bool hasPermission() const = 0;
    // The outcome shows only in a later hasPermission().
    virtual void requestPermission() = 0;
    // The reply comes on the GUI thread.
    virtual void captureDisplays(std::function<void(Outcome<Shots>)> reply) = 0;
    virtual std::vector<ZentWindowRect> windowRects() const = 0;
};

}  // namespace zent
