// The program's instances with their resources, the modules it can reach with GetProcAddress,
// and the procedure instances it has made and not yet freed.
#pragma once

#include <win16.h>

#include <map>
#include <string>

namespace win16::detail {

class ModuleTable {
  public:
    HINSTANCE add_instance(const RESOURCEMODULE& resources);
    const RESOURCEMODULE* resources_of(HINSTANCE instance) const;
    // A module the program can reach with GetProcAddress, such as the pen extension.
    HMODULE add_module(std::map<std::string, FARPROC> exports);
    FARPROC find_export(HMODULE module, const std::string& name) const;

    // The pen extension's module, which GetSystemMetrics(SM_PENWINDOWS) answers; 0 for none.
    HMODULE pen_module() const { return m_pen_module; }
    void set_pen_module(HMODULE module) { m_pen_module = module; }

    // MakeProcInstance counts up, FreeProcInstance down, so tests can prove nothing leaks.
    int live_proc_instances() const { return m_live_proc_instances; }
    void proc_instance_made() { ++m_live_proc_instances; }
    void proc_instance_freed() {
        if (m_live_proc_instances > 0)
            --m_live_proc_instances;
    }

  private:
    std::map<HINSTANCE, RESOURCEMODULE> m_instances;
    std::map<HMODULE, std::map<std::string, FARPROC>> m_modules;
    HMODULE m_pen_module = 0;
    int m_live_proc_instances = 0;
};

}  // namespace win16::detail
