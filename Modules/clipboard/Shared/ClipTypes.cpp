/*
 * Passes the three hash specialisations on to zent::recordHash, so these records can be keys in
 * unordered containers.
 */
#include "clipboard/Shared/ClipTypes.h"

std::size_t std::hash<clipboard::ClipEntry>::operator()(const clipboard::ClipEntry& value) const {
    return zent::recordHash(value);
}

std::size_t std::hash<clipboard::ClipDetail>::operator()(const clipboard::ClipDetail& value) const {
    return zent::recordHash(value);
}

std::size_t std::hash<clipboard::ClipStats>::operator()(const clipboard::ClipStats& value) const {
    return zent::recordHash(value);
}
