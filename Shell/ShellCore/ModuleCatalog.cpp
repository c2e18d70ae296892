/*
 * Builds the list of modules from their manifests and resolves the program and library that go
 * with each. addModulesIn() gathers manifest paths and passes them to addManifest(), which parses,
 * rejects duplicates and looks up the files. checkShellVersion() then marks entries already in the
 * list, so it has to run after the manifests are added. A missing program or library leaves the
 * optional path empty and does not reject the module.
 */
#include "ShellCore/ModuleCatalog.h"

#include "ShellCore/VersionNeeds.h"

#include <algorithm>
#include <fstream>
#include <iostream>
#include <sstream>

namespace zent::shell {
namespace {

// A name from a manifest must stay a plain file name inside our folders.
bool plainName(const std::string& name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string::npos;
}

}  // namespace

ModuleCatalog::ModuleCatalog(std::filesystem::path binDir, std::filesystem::path libDir)
    : binDir_(std::move(binDir)), libDir_(std::move(libDir)) {}

std::optional<std::filesystem::path> ModuleCatalog::program(const std::string& exec) const {
    if (!plainName(exec)) return std::nullopt;
    std::filesystem::path candidate = binDir_ / exec;
    if (std::filesystem::is_regular_file(candidate)) return candidate;
    return std::nullopt;
}

std::optional<std::filesystem::path> ModuleCatalog::library(const std::string& bundle) const {
    if (!plainName(bundle)) return std::nullopt;
    // Tried in this order, first hit wins: for a bundle "clip" that is libclip.so, then clip.so,
    // then clip.
    for (const std::string& name : {"lib" + bundle + ".so", bundle + ".so", bundle}) {
        std::filesystem::path candidate = libDir_ / name;
        if (std::filesystem::is_regular_file(candidate)) return candidate;
    }
    return std::nullopt;
}

void ModuleCatalog::addManifest(const std::filesystem::path& manifestFile) {
    std::ifstream in(manifestFile, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + manifestFile.string());
    std::stringstream text;
    text << in.rdbuf();
    ModuleEntry entry;
    entry.manifest = ModuleManifest::fromJSON(text.str());
    entry.manifestFile = manifestFile;
    // Checked before the entry is stored, so the first module with an id stays and the later one
    // throws; addModulesIn() turns that into a skipped manifest.
    if (find(entry.manifest.id)) throw std::runtime_error("module id " + entry.manifest.id + " appears twice");
    if (entry.manifest.process) entry.executable = program(entry.manifest.process->exec);
    if (entry.manifest.ui) entry.bundle = library(entry.manifest.ui->bundle);
    entries_.push_back(std::move(entry));
}

void ModuleCatalog::addModulesIn(const std::filesystem::path& folder) {
    // With an error code, a folder that cannot be opened gives an empty loop instead of an
    // exception.
    std::error_code error;
    std::vector<std::filesystem::path> manifests;
    for (const auto& item : std::filesystem::directory_iterator(folder, error)) {
        std::filesystem::path manifest = item.path() / "manifest.json";
        if (std::filesystem::is_regular_file(manifest)) manifests.push_back(manifest);
    }
    // Directory order is unspecified; sorting makes the same module win a duplicate id on every
    // run.
    std::sort(manifests.begin(), manifests.end());
    for (const auto& manifest : manifests) {
        try {
            addManifest(manifest);
        } catch (const std::exception& e) {
            std::cerr << "zent-shell: skipping " << manifest.string() << ": " << e.what() << "\n";
        }
    }
}

void ModuleCatalog::checkShellVersion(std::string_view shellVersion) {
    for (ModuleEntry& entry : entries_) {
        std::optional<std::string> unmet = unmetShellNeed(entry.manifest, shellVersion);
        // Written for met needs too, so a repeated check clears an earlier refusal.
        entry.refused = unmet.value_or("");
        if (unmet)
            std::cerr << "zent-shell: " << entry.manifest.id << ": needs shell " << entry.manifest.minShell
                      << ", this is " << shellVersion << "; not started\n";
    }
}

// The pointer refers into the entries_ vector, so adding another manifest may invalidate it. Null
// means the id is unknown.
const ModuleEntry* ModuleCatalog::find(const std::string& moduleID) const {
    for (const ModuleEntry& entry : entries_)
        if (entry.manifest.id == moduleID) return &entry;
    return nullptr;
}

}  // namespace zent::shell
