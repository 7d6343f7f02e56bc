/*
 * Passes conveyor calls on to three functions looked up in a library at run time.
 * LoadConveyorLibrary hands out an object only after load has found all three, so Init, MoveTo and
 * Close call through their pointers without checking them.
 */
#include "platform/conveyor/Conveyor.h"

#include <QLibrary>

namespace conveyor {

namespace {

using InitFn = int (*)(std::uint16_t, std::int32_t);
using MoveFn = int (*)(std::int32_t);
using CloseFn = int (*)(std::int32_t);

class LibraryConveyor : public Conveyor {
public:
    explicit LibraryConveyor(const QString& file) : lib_(file) {}
    bool load(QString* error)
    {
        if (!lib_.load()) {
            if (error)
                *error = lib_.errorString();
            return false;
        }
        // The casts are unchecked: the three function types above must match the library's exports
        // exactly, or the calls pass wrong arguments.
        init_ = reinterpret_cast<InitFn>(lib_.resolve("t3ic_init"));
        move_ = reinterpret_cast<MoveFn>(lib_.resolve("t3MoveTo"));
        close_ = reinterpret_cast<CloseFn>(lib_.resolve("t3ic_close"));
        if (!init_ || !move_ || !close_) {
            if (error)
                *error = lib_.errorString();
            return false;
        }
        return true;
    }
    int Init(std::uint16_t port, std::int32_t baud) override { return init_(port, baud); }
    int MoveTo(std::int32_t hookNo) override { return move_(hookNo); }
    int Close(std::int32_t port) override { return close_(port); }

private:
    QLibrary lib_; // left loaded: the library keeps its own state between forms
    InitFn init_ = nullptr;
    MoveFn move_ = nullptr;
    CloseFn close_ = nullptr;
};

} // namespace

std::unique_ptr<Conveyor> LoadConveyorLibrary(const QString& file, QString* error)
{
    auto c = std::make_unique<LibraryConveyor>(file);
    // On failure the half-loaded object is destroyed on return, with the reason already copied to
    // error if one was given.
    if (!c->load(error))
        return nullptr;
    return c;
}

} // namespace conveyor
