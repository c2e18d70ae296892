#pragma once
// The note.* methods over one note store: each handler reads its parameters, calls one store
// operation and answers with the store's records.
#include "NoteKit/NoteStore.h"
#include "ZentModuleRuntime/Router.h"

#include <functional>
#include <memory>
#include <string>

namespace note {

using FolderShower = std::function<bool(const std::string& folder)>;

zent::Router noteMethods(std::shared_ptr<NoteStore> store, FolderShower showFolder);

}  // namespace note
