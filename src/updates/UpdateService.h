#pragma once

#include <functional>
#include <memory>

namespace corvane {

// How the application checks for new versions of itself.
class UpdateService {
public:
    virtual ~UpdateService() = default;
    // Whether update checks can be offered to the user.
    virtual bool isAvailable() const = 0;
    // Prepares the service once; later calls do nothing.
    virtual void start() = 0;
    // A check the user asked for.
    virtual void checkForUpdates() = 0;
};

// For platforms whose package manager updates the application: offers nothing.
class NoUpdateService final : public UpdateService {
public:
    bool isAvailable() const override { return false; }
    void start() override {}
    void checkForUpdates() override {}
};

// The part of an update framework the adapter drives: its standard controller.
class UpdaterController {
public:
    virtual ~UpdaterController() = default;
    virtual void checkForUpdates() = 0;
};

// Adapts an update framework's controller, created on first need and kept.
class FrameworkUpdateService final : public UpdateService {
public:
    using ControllerFactory = std::function<std::unique_ptr<UpdaterController>()>;

    // `activate` brings the application to the front before a check the user asked for.
    FrameworkUpdateService(ControllerFactory makeController, std::function<void()> activate)
        : m_makeController(std::move(makeController)), m_activate(std::move(activate))
    {
    }

    bool isAvailable() const override { return true; }
    void start() override
    {
        if (!m_controller)
            m_controller = m_makeController();
    }
    void checkForUpdates() override
    {
        start();
        if (m_activate)
            m_activate();
        if (m_controller)
            m_controller->checkForUpdates();
    }
    bool hasController() const { return m_controller != nullptr; }

private:
    ControllerFactory m_makeController;
    std::function<void()> m_activate;
    std::unique_ptr<UpdaterController> m_controller;
};

} // namespace corvane
