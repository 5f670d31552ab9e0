#pragma once

#include <cstddef>
#include <memory>
#include <typeindex>
#include <utility>
#include <vector>

#include "common/window/Form.h"
#include "common/window/Platform.h"

// The running program as the layer sees it: its platform and its loaded forms, one
// instance per form class. Exactly one exists while a program (or a test) runs.
class Program final : public FormOwner {
public:
    explicit Program(Platform& platform);
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;
    ~Program();

    static Program& Current();

    Platform& platform() const override { return platform_; }
    Form* Find(std::type_index type) const;
    Form& Load(std::type_index type, std::shared_ptr<Form> form);
    void Show(Form& form) { form.Show(); }
    bool Close(Form& form) { return form.Close(); }
    std::size_t LoadedCount() const { return forms_.size(); }
    // Runs the event loop until no form is open.
    void Run();
    [[noreturn]] void EndProgram() override;

private:
    void Forget(const Form& form) override;

    Platform& platform_;
    std::vector<std::pair<std::type_index, std::shared_ptr<Form>>> forms_;
};

// Shows form F, loading it first if it is not loaded (the arguments are used only then).
// Modeless: returns at once. A form already shown comes to the front.
template <class F, class... Args>
F& ShowForm(Args&&... args)
{
    Program& program = Program::Current();
    Form* form = program.Find(typeid(F));
    if (form == nullptr) {
        form = &program.Load(typeid(F), std::make_shared<F>(std::forward<Args>(args)...));
    }
    program.Show(*form);
    return static_cast<F&>(*form);
}

// Closes form F, raising its Form_Unload; a later ShowForm loads it anew.
template <class F>
void UnloadForm()
{
    Program& program = Program::Current();
    if (Form* form = program.Find(typeid(F))) {
        program.Close(*form);
    }
}

// The loaded instance of F, or nullptr.
template <class F>
F* LoadedForm()
{
    return static_cast<F*>(Program::Current().Find(typeid(F)));
}

// Handles every pending event within the running handler.
void PumpEvents();
// The next value of the program's pseudo-random sequence, in [0, 1).
float NextRandom();
// Ends the program at once with status 0, also from inside PumpEvents.
[[noreturn]] void EndProgram();
