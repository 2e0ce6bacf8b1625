// The program's instances and modules.
#include "kernel/module_table.h"

namespace win16::detail {

namespace {
constexpr HINSTANCE kFirstInstance = 0x1000;
constexpr HMODULE kFirstModule = 0x1800;
}  // namespace

// Handles go up in twos, so the first two instances get 0x1000 and 0x1002. Nothing is taken out of
// the map, so its size never repeats and no handle is given twice.
HINSTANCE ModuleTable::add_instance(const RESOURCEMODULE& resources) {
    auto handle = static_cast<HINSTANCE>(kFirstInstance + 2 * m_instances.size());
    m_instances.emplace(handle, resources);
    return handle;
}

// The pointer is to the table's own copy, which stays in place as more instances are added,
// because map nodes do not move.
const RESOURCEMODULE* ModuleTable::resources_of(HINSTANCE instance) const {
    auto found = m_instances.find(instance);
    return found == m_instances.end() ? nullptr : &found->second;
}

HMODULE ModuleTable::add_module(std::map<std::string, FARPROC> exports) {
    auto handle = static_cast<HMODULE>(kFirstModule + 2 * m_modules.size());
    m_modules.emplace(handle, std::move(exports));
    return handle;
}

FARPROC ModuleTable::find_export(HMODULE module, const std::string& name) const {
    auto found = m_modules.find(module);
    if (found == m_modules.end())
        return nullptr;
    auto entry = found->second.find(name);
    return entry == found->second.end() ? nullptr : entry->second;
}

}  // namespace win16::detail
