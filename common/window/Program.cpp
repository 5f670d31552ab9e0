/*
 * Holds the one running Program and the list of loaded forms, keyed by class. The free functions
 * reach the platform through Program::Current, so a Program must be constructed before they are
 * called. A form enters the list in Load and leaves it through Forget, which Form::Close calls.
 */
#include "common/window/Program.h"

#include <algorithm>
#include <cassert>
#include <cstdlib>

namespace {
Program* current = nullptr;
}

Program::Program(Platform& platform) : platform_(platform)
{
    assert(current == nullptr);
    current = this;
}

Program::~Program()
{
    // Windows close before the platform under them goes.
    forms_.clear();
    current = nullptr;
}

Program& Program::Current()
{
    assert(current != nullptr);
    return *current;
}

// Compares the exact class a form was loaded under; a base class does not match.
Form* Program::Find(std::type_index type) const
{
    const auto found = std::find_if(forms_.begin(), forms_.end(),
                                    [&](const auto& entry) { return entry.first == type; });
    return found == forms_.end() ? nullptr : found->second.get();
}

Form& Program::Load(std::type_index type, std::shared_ptr<Form> form)
{
    // The reference is taken before the pointer is moved away. Listing the form before loading it
    // lets Find see it during Form_Load, so a ShowForm from there reuses it instead of making a
    // second one.
    Form& loaded = *form;
    forms_.emplace_back(type, std::move(form));
    loaded.Load(*this);
    return loaded;
}

void Program::Forget(const Form& form)
{
    // Moved out first: the form's destructor may run here, and must not see a half-erased list.
    std::shared_ptr<Form> released;
    const auto found = std::find_if(forms_.begin(), forms_.end(),
                                    [&](const auto& entry) { return entry.second.get() == &form; });
    if (found != forms_.end()) {
        released = std::move(found->second);
        forms_.erase(found);
    }
}

void Program::Run() { platform_.RunEventLoop(); }

void PumpEvents() { Program::Current().platform().PumpEvents(); }

float NextRandom() { return Program::Current().platform().NextRandom(); }

void Program::EndProgram()
{
    platform_.EndProgram();
    std::abort(); // a platform's EndProgram never returns
}

void EndProgram() { Program::Current().EndProgram(); }
