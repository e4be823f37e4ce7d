#pragma once
// Every value the machine parameter file holds, copied aside and put back exactly: the
// configuration dialog takes one when it opens, so that Cancel undoes an import made
// in it as well as its edits.
#include <cstdint>
#include <string>
#include <variant>
#include <vector>

#include "core/machine_types.h"

namespace mivora {

class ParamSnapshot {
public:
    static ParamSnapshot Take();
    void Restore() const;

private:
    using Value = std::variant<bool, char, uint8_t, int32_t, uint32_t, float, double, std::string>;
    std::vector<Value> values_;  // in the order of the file's keys
    uint16_t intrEnable_ = 0;
    uint16_t intrPolarita_ = 0;
    std::vector<std::string> intrNames_;
    std::vector<TColor> layerColors_;
    RMivoStyle style_;
};

}  // namespace mivora
