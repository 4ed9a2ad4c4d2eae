// The standalone application: its window around the plug-in (StandaloneWindow), which also
// says in its title bar when no audio device is open (a machine without a sound card still
// gets the window, the settings and the scan controls), and quits as from its close button on
// SIGTERM, so a session manager or a test can end it with the plug-in state saved. A lost audio
// device does not end it (ProcessSignals).

#include "ProcessSignals.h"
#include "StandaloneWindow.h"

#include <atomic>
#include <csignal>

namespace
{
std::atomic<bool> terminationRequested { false };

extern "C" void requestTermination (int) { terminationRequested = true; }

class GroovesmithStandaloneApp : public juce::JUCEApplication,
                                 private juce::ChangeListener,
                                 private juce::Timer
{
public:
    GroovesmithStandaloneApp()
    {
        juce::PropertiesFile::Options options;
        options.applicationName = getApplicationName();
        options.filenameSuffix = ".settings";
        options.folderName = "~/.config";
        appProperties.setStorageParameters (options);
    }

    const juce::String getApplicationName() override { return JucePlugin_Name; }
    const juce::String getApplicationVersion() override { return JucePlugin_VersionString; }
    bool moreThanOneInstanceAllowed() override { return true; }

    void initialise (const juce::String&) override
    {
        // Before the window opens the audio device, whose library starts its own threads.
        korvane::standalone::ignoreBrokenPipes();
        mainWindow = std::make_unique<korvane::standalone::StandaloneWindow> (getApplicationName(), *appProperties.getUserSettings());
        deviceManager().addChangeListener (this);
        showDeviceInTitle();
        mainWindow->setVisible (true);

        std::signal (SIGTERM, requestTermination);
        // A signal handler may only set a flag; the message thread acts on it.
        startTimer (100);
    }

    void shutdown() override
    {
        stopTimer();

        if (mainWindow != nullptr)
            deviceManager().removeChangeListener (this);

        mainWindow = nullptr;
        appProperties.saveIfNeeded();
    }

    void systemRequestedQuit() override
    {
        if (mainWindow != nullptr)
            mainWindow->getPluginHolder().savePluginState();

        if (juce::ModalComponentManager::getInstance()->cancelAllModalComponents())
            juce::Timer::callAfterDelay (100, []
                                         { juce::JUCEApplicationBase::getInstance()->systemRequestedQuit(); });
        else
            quit();
    }

private:
    juce::AudioDeviceManager& deviceManager() { return mainWindow->getPluginHolder().deviceManager; }

    void changeListenerCallback (juce::ChangeBroadcaster*) override { showDeviceInTitle(); }

    void showDeviceInTitle()
    {
        const auto noDevice = deviceManager().getCurrentAudioDevice() == nullptr;
        mainWindow->setName (noDevice ? getApplicationName() + " - no audio device (Options > Audio/MIDI Settings)"
                                      : getApplicationName());

        if (noDevice)
            std::fprintf (stderr, "Groovesmith: no audio device is open; the window works without sound.\n");
    }

    void timerCallback() override
    {
        if (terminationRequested.exchange (false))
            systemRequestedQuit();
    }

    juce::ApplicationProperties appProperties;
    std::unique_ptr<korvane::standalone::StandaloneWindow> mainWindow;
};
} // namespace

juce::JUCEApplicationBase* juce_CreateApplication();
juce::JUCEApplicationBase* juce_CreateApplication() { return new GroovesmithStandaloneApp(); }
