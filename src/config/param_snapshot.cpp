/*
 * Copies the live machine parameters aside and writes them back. Take and Restore walk the layout
 * table through one shared helper, so the n-th stored value belongs to the n-th bound field. Input
 * lines and layer colours have no bound field and are copied separately.
 */
#include "config/param_snapshot.h"

#include "config/param_layout.h"
#include "core/machine_state.h"

namespace mivora {

namespace {

template <typename F>
void ForEachField(F&& visit)
{
    for (const ParamSection& section : ParamFileLayout())
        for (const ParamKey& key : section.keys)
            if (!std::holds_alternative<std::monostate>(key.field))
                visit(key.field);
}

}  // namespace

ParamSnapshot ParamSnapshot::Take()
{
    ParamSnapshot s;
    ForEachField([&s](const ParamField& field) {
        std::visit(
            [&s](auto p) {
                if constexpr (std::is_pointer_v<decltype(p)>)
                    s.values_.emplace_back(*p);
            },
            field);
    });
    s.intrEnable_ = IntrEnable;
    s.intrPolarita_ = IntrPolarita;
    for (int n = 0; n < 16; ++n)
        s.intrNames_.push_back(IntrName[n]);
    // Layers count from 1 but the vector from 0: layer 64 is stored at index 63.
    for (int n = 1; n <= 64; ++n)
        s.layerColors_.push_back(RGlob.TabLayer[n].Color);
    s.style_ = RGlob.MivoraStyle;
    return s;
}

void ParamSnapshot::Restore() const
{
    size_t i = 0;
    ForEachField([this, &i](const ParamField& field) {
        std::visit(
            [this, &i](auto p) {
                // The slot holds the type Take copied from this same field; with the order out of
                // step, std::get would throw.
                if constexpr (std::is_pointer_v<decltype(p)>)
                    *p = std::get<std::remove_pointer_t<decltype(p)>>(values_[i]);
            },
            field);
        ++i;
    });
    IntrEnable = intrEnable_;
    IntrPolarita = intrPolarita_;
    for (int n = 0; n < 16; ++n)
        IntrName[n] = intrNames_[n];
    for (int n = 1; n <= 64; ++n)
        RGlob.TabLayer[n].Color = layerColors_[n - 1];
    RGlob.MivoraStyle = style_;
    // Runs last, once every parameter is back in place.
    UpdateDerivedMotion();
}

}  // namespace mivora
