#pragma once

// The update checker: on the user's request, asks the signed manifest whether a newer version
// exists and walks the user through downloading, verifying and starting its installer, each
// step shown in a card over the editor (UpdateCard.h).
//
// The editor owns one checker, built in its constructor, and calls checkNow() from its menu
// item; the checker dies with the editor.
//
// Threads: everything here runs on the message thread. Network and file work runs on one
// worker at a time (Job), which works only on copies taken when it was made and reports back
// by posting to the message thread; a posted report is dropped when the checker is gone or
// the job was replaced or stopped. Stopping a job holds the message thread for stopWaitMs at
// most and never kills a thread: the transfers see the cancel between chunks, and a worker
// that has not ended by then (the framework's read can take up to a second to see it) is left
// to finish on its own, with nothing of the checker in its hands.

#include "client/update/UpdateManifest.h"
#include "client/update/UpdatePolicy.h"

#include <juce_gui_basics/juce_gui_basics.h>

#include <functional>
#include <memory>
#include <optional>

namespace qelmora::update
{

class DownloadClaim;

class UpdateChecker : public juce::ComponentListener
{
public:
    enum State : int
    {
        hidden = 0,
        checking = 1,
        upToDate = 2,
        available = 3,
        downloading = 4,
        verifying = 5,
        readyToInstall = 6,
        installerOpen = 7,
        problem = 8
    };

    // What the build fixes (fromBuild) and tests replace.
    struct Config
    {
        juce::String manifestAddress;
        PublicKey publicKey{};
        juce::String platform;      // the manifest's platform key, e.g. "linux-x64"
        juce::String homePage;      // opened when a release names no https page
        juce::String productSuffix; // appended to the unit id
        AddressPolicy policy;       // the program's: https only
        juce::File downloadArea;    // none: the user's own (downloadArea())
        // This computer's OS version; thisOsVersion when not set.
        std::function<std::optional<Version>()> osVersion;
        // Starts the verified installer, on the worker; empty text when it started, else the
        // reason. launchInstaller when not set.
        std::function<juce::String(const juce::File&)> launch;
        // Opens a page in the browser, on the message thread; the default browser when not set.
        std::function<void(const juce::URL&)> openPage;

        static Config fromBuild();
    };

    UpdateChecker(juce::String productBase, juce::String currentVersion, juce::Component& host,
                  juce::LookAndFeel* lookAndFeel);
    UpdateChecker(juce::String productBase, juce::String currentVersion, juce::Component& host,
                  juce::LookAndFeel* lookAndFeel, Config config);
    ~UpdateChecker() override;

    UpdateChecker(const UpdateChecker&) = delete;
    UpdateChecker& operator=(const UpdateChecker&) = delete;

    // Starts a check, or, while one is checking, downloading or verifying, shows its card again.
    void checkNow();

    int getState() const noexcept { return state; }

    void componentMovedOrResized(juce::Component& component, bool wasMoved,
                                 bool wasResized) override;

    class Overlay;

    // How long stopping a job may hold the message thread.
    static constexpr int stopWaitMs = 500;
    static constexpr int maxManifestBytes = 1048576;

private:
    friend class Overlay;
    friend struct UpdateCheckerTestAccess;
    class Job;
    using Report = std::function<void(UpdateChecker&)>;

    static bool isBusy(int state) noexcept;
    static void post(Job& job, Report report);
    static Report problemReport(juce::String title, juce::String body);

    void setState(int newState);
    void showCard();
    void showProblem(const juce::String& title, const juce::String& body);
    void startJob(std::function<void(Job&)> work);
    void stopJob();
    void checked(const Verdict& verdict, const juce::String& platform,
                 const std::optional<Version>& os);
    void primaryClicked();
    void secondaryClicked();
    void escapePressed();
    void startDownload();
    void openInstaller();
    void openDownloadPage();
    void hashRefused();
    void forgetDownload();

    const juce::String productId;
    const juce::String currentVersion;
    juce::Component& host;
    juce::LookAndFeel* const lookAndFeel;
    const Config config;

    int state = hidden;
    Release release;
    Installer installer;
    juce::StringArray allowedHosts;
    juce::File downloadedFile;
    std::shared_ptr<DownloadClaim> claim; // keeps downloadedFile's folder from being cleared
    double progress = 0.0;
    juce::int64 bytesDone = 0;
    juce::String problemTitle;
    juce::String problemBody;
    std::unique_ptr<Overlay> overlay;
    std::unique_ptr<juce::ChildProcess> pageOpener;
    std::unique_ptr<Job> job;
    int jobCount = 0;

    JUCE_DECLARE_WEAK_REFERENCEABLE(UpdateChecker)
};

} // namespace qelmora::update
