/*
 * Starts a pthread that is detached from birth, so the system frees its resources when body
 * returns; argument must stay valid for as long as body uses it.
 */
#include "ZentModuleRuntime/DetachedThread.h"

#include <pthread.h>

namespace zent {

bool startDetachedThread(void* (*body)(void*), void* argument, std::size_t stackSize) {
    pthread_attr_t attributes;
    pthread_attr_init(&attributes);
    if (stackSize > 0) pthread_attr_setstacksize(&attributes, stackSize);
    pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
    pthread_t thread;
    bool started = pthread_create(&thread, &attributes, body, argument) == 0;
    pthread_attr_destroy(&attributes);
    return started;
}

}  // namespace zent
