#pragma once
// Environment variables the shell sets for itself alone: the programs it starts never see them.
#include <string>
#include <vector>

namespace zent::shell {

// From now on `name` stays out of what the shell's children are given.
void keepFromChildren(const std::string& name);

// This process's environment as a child gets it: every variable but the ones kept back.
std::vector<std::string> environmentForChildren();

}  // namespace zent::shell
