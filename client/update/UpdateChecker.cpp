/*
 * Runs the update as a state machine: the state picks what the card shows and what its two buttons
 * do. Slow work goes to startJob as a closure over copies; the worker answers through post with
 * another closure, which changes the members on the message thread. A full run passes through
 * checkNow, checked, startDownload and openInstaller, and each step relies on what the one before
 * it stored, such as release, installer, allowedHosts and downloadedFile. jobCount ties an answer
 * to the job that gave it, so a stopped or replaced worker can no longer move the state.
 */
#include "client/update/UpdateChecker.h"

#include "client/update/UpdateCard.h"
#include "client/update/UpdateTransfer.h"
#include "update/UpdateBuildSettings.h"

#include <mutex>
#include <vector>

namespace qelmora::update
{
namespace
{

const juce::String checkFailedTitle = "Couldn't check for updates";
const juce::String notHttpsText = "the update address is not https";
const juce::String httpsScheme = "https://";
const juce::String partSuffix = ".part";

// The OS the installers of a platform key are for, as the messages name it.
juce::String osNameFor(const juce::String& platform)
{
    // Only the start of the key counts, so "linux-x64" gives "Linux". A key with none of these
    // beginnings gets the OS this build was compiled for, so the messages never lack a name.
    if (platform.startsWith("mac"))
        return "macOS";
    if (platform.startsWith("win"))
        return "Windows";
    if (platform.startsWith("linux"))
        return "Linux";
#if JUCE_MAC
    return "macOS";
#elif JUCE_WINDOWS
    return "Windows";
#else
    return "Linux";
#endif
}

juce::String noAnswerBody(const juce::String& reason)
{
    return "No answer from the update server (" + reason +
           "). Check your internet connection and try again, or get the latest version from "
           "the download page.";
}

// Workers that did not end within the stop wait. Each still holds only its own copies; it is
// deleted once it has ended, at the latest when the framework shuts down, which waits for it
// rather than pulling the code from under a running thread. Shutdown comes before the code is
// unloaded: a DLL's static destructors run under the loader lock, where waiting for a thread
// never ends.
class RetiredJobs final : private juce::DeletedAtShutdown
{
public:
    // The wait has no limit. clearSingletonInstance then makes the singleton forget this object,
    // so that no later getInstance() can return a deleted one.
    ~RetiredJobs() override
    {
        for (auto& thread : threads)
            thread->waitForThreadToExit(-1);
        clearSingletonInstance();
    }

    void add(std::unique_ptr<juce::Thread> thread)
    {
        const std::lock_guard<std::mutex> held(mutex);
        // Ended threads are swept out whenever another comes in, which keeps the list short.
        // Running ones must stay: deleting one would block the caller in Job's destructor until it
        // ended.
        threads.erase(std::remove_if(threads.begin(), threads.end(),
                                     [](const auto& t) { return !t->isThreadRunning(); }),
                      threads.end());
        threads.push_back(std::move(thread));
    }

    // The false lets the instance be made again after it was deleted, as when the framework is
    // shut down and started anew within one process.
    JUCE_DECLARE_SINGLETON(RetiredJobs, false)

private:
    std::mutex mutex;
    std::vector<std::unique_ptr<juce::Thread>> threads;
};

JUCE_IMPLEMENT_SINGLETON(RetiredJobs)

} // namespace

//==============================================================================
class UpdateChecker::Job final : public juce::Thread
{
public:
    Job(std::function<void(Job&)> workIn, int generationIn,
        juce::WeakReference<UpdateChecker> ownerIn, AddressPolicy policy)
        : juce::Thread("Qelmora updater"), work(std::move(workIn)), generation(generationIn),
          owner(std::move(ownerIn)), connection(policy)
    {
    }

    // The wait belongs in this destructor, not the base's: work and connection are destroyed right
    // after this body, and the thread uses both. On the message thread it takes no time, because
    // stopJob has already moved a worker that is still running to RetiredJobs.
    ~Job() override { stopThread(-1); }

    void run() override { work(*this); }

    const std::function<void(Job&)> work;
    // The value of jobCount when this job was made; post compares the two.
    const int generation;
    // Copied into posted calls on the worker; looked through only on the message thread.
    const juce::WeakReference<UpdateChecker> owner;
    Connection connection;
};

//==============================================================================
UpdateChecker::Config UpdateChecker::Config::fromBuild()
{
    // Fields not set here keep their defaults. An empty downloadArea makes startDownload ask
    // downloadArea(), and the empty functions select the real version query, launcher and browser.
    Config config;
    config.manifestAddress = build::manifestAddress;
    config.publicKey = build::manifestPublicKey;
    config.platform = build::platformKey;
    config.homePage = build::homePage;
    config.productSuffix = build::productSuffix;
    return config;
}

UpdateChecker::UpdateChecker(juce::String productBase, juce::String currentVersionIn,
                             juce::Component& hostIn, juce::LookAndFeel* lookAndFeelIn)
    : UpdateChecker(std::move(productBase), std::move(currentVersionIn), hostIn, lookAndFeelIn,
                    Config::fromBuild())
{
}

// productId is declared before config, so it is built from configIn.productSuffix before configIn
// is moved from. Changing the order of those members would break this.
UpdateChecker::UpdateChecker(juce::String productBase, juce::String currentVersionIn,
                             juce::Component& hostIn, juce::LookAndFeel* lookAndFeelIn,
                             Config configIn)
    : productId(productBase + configIn.productSuffix), currentVersion(std::move(currentVersionIn)),
      host(hostIn), lookAndFeel(lookAndFeelIn), config(std::move(configIn))
{
    // The shared pointer behind every weak reference is made here, on the message thread, so
    // that workers only ever copy it.
    const juce::WeakReference<UpdateChecker> self(this);
    juce::ignoreUnused(self);
    // Makes the card follow the host's size. The destructor uses the host again to undo it, so the
    // host must outlive the checker.
    host.addComponentListener(this);
}

UpdateChecker::~UpdateChecker()
{
    // First, while every member still exists; this can hold the thread for up to stopWaitMs.
    stopJob();
    host.removeComponentListener(this);
    if (overlay != nullptr)
        host.removeChildComponent(overlay.get());
    // From here on owner.get() gives null, so closures still queued, or posted later by a retired
    // worker, do nothing.
    masterReference.clear();
}

// The states with a worker behind them. verifying stands for both the check after the download and
// the repeat of it in openInstaller.
bool UpdateChecker::isBusy(int s) noexcept
{
    return s == checking || s == downloading || s == verifying;
}

void UpdateChecker::componentMovedOrResized(juce::Component&, bool, bool wasResized)
{
    // The card is placed in the host's own coordinates, so a mere move of the host changes nothing
    // for it.
    if (wasResized && overlay != nullptr)
        overlay->setBounds(host.getLocalBounds());
}

//==============================================================================
void UpdateChecker::setState(int newState)
{
    // Stored before the card is touched, because configure() reads the checker's state.
    state = newState;
    showCard();
}

void UpdateChecker::showCard()
{
    // Hiding never creates a card, and an existing one is kept for the next time.
    if (state == hidden)
    {
        if (overlay != nullptr)
            overlay->setVisible(false);
        return;
    }

    if (overlay == nullptr)
    {
        overlay = std::make_unique<Overlay>(*this);
        if (lookAndFeel != nullptr)
            overlay->setLookAndFeel(lookAndFeel);
    }
    // Tested on each showing and not just at creation, so a host that has dropped its children
    // gets the card back.
    if (overlay->getParentComponent() != &host)
        host.addChildComponent(overlay.get());
    overlay->setBounds(host.getLocalBounds());
    overlay->setVisible(true);
    overlay->toFront(false);
    // Comes last: the layout needs the bounds set above, and keyboard focus needs a visible
    // component.
    overlay->configure();
}

void UpdateChecker::showProblem(const juce::String& title, const juce::String& body)
{
    // Both texts must be in place before setState, which configures the card at once.
    problemTitle = title;
    problemBody = body;
    setState(problem);
}

// Lets a worker prepare a problem card without touching the checker: the texts travel inside the
// closure, and showProblem runs when post delivers it.
UpdateChecker::Report UpdateChecker::problemReport(juce::String title, juce::String body)
{
    return [title = std::move(title), body = std::move(body)](UpdateChecker& checker)
    { checker.showProblem(title, body); };
}

//==============================================================================
void UpdateChecker::startJob(std::function<void(Job&)> work)
{
    // The old worker must be gone from `job` before the assignment below, or destroying it could
    // block without limit. A finished job stays in `job` too, so the count usually rises by two:
    // the first job gets 1, then stopJob makes it 2 and the second job gets 3.
    stopJob();
    ++jobCount;
    job = std::make_unique<Job>(std::move(work), jobCount, juce::WeakReference<UpdateChecker>(this),
                                config.policy);
    job->startThread();
}

void UpdateChecker::stopJob()
{
    if (job == nullptr)
        return;
    // The flag goes up before the cancel, so a worker woken by the cancel already finds it set.
    job->signalThreadShouldExit();
    job->connection.cancel();
    // The transfers test the flag between chunks and the cancel ends a blocked connect or read,
    // so a worker normally ends at once; one that does not is never killed.
    if (!job->waitForThreadToExit(stopWaitMs))
        RetiredJobs::getInstance()->add(std::move(job));
    // Deletes a worker that has ended; after the move above the pointer is null and this does
    // nothing.
    job.reset();
    // Retires the stopped job's number even when no new job follows. Without it, a report already
    // queued could bring back a card the user has just closed.
    ++jobCount;
}

// Called on the worker, and returns without waiting for the report to run. It reads only the
// worker's own fields; the checker is looked at later, on the message thread. A report from job 1
// is dropped once stopJob has raised jobCount to 2.
void UpdateChecker::post(Job& worker, Report report)
{
    juce::MessageManager::callAsync(
        [owner = worker.owner, generation = worker.generation, report = std::move(report)]
        {
            if (auto* checker = owner.get(); checker != nullptr && checker->jobCount == generation)
                report(*checker);
        });
}

//==============================================================================
void UpdateChecker::checkNow()
{
    // A second request during a run must not start another job, as startJob would stop the one
    // under way.
    if (isBusy(state))
    {
        showCard();
        return;
    }

    // Parsed before anything is reset, since without a version of its own the program has nothing
    // to compare the manifest with.
    const auto current = Version::parse(currentVersion);
    if (!current)
    {
        showProblem(checkFailedTitle,
                    "This build's version (" + currentVersion + ") is not a version number.");
        return;
    }

    // Nothing from an earlier check may outlast this point: if the new one fails, openDownloadPage
    // finds no release page and uses the home page. An installer already downloaded is given up as
    // well and has to be fetched again.
    release = {};
    allowedHosts.clear();
    forgetDownload();
    setState(checking);

    // Asked on the message thread and passed on by copy. It may be empty, which checked() allows
    // for.
    const auto os = config.osVersion ? config.osVersion() : thisOsVersion();
    startJob(
        [address = config.manifestAddress, key = config.publicKey, policy = config.policy,
         platform = config.platform, os, id = productId, version = *current](Job& worker)
        {
            // Decided before connecting, so that a refused address is never contacted.
            if (!urlAllowedForManifest(address, policy))
            {
                post(worker, problemReport(checkFailedTitle, noAnswerBody(notHttpsText)));
                return;
            }

            const auto got = worker.connection.get(address, maxManifestBytes);
            // Nothing is reported after a cancel: whoever stopped the job has already decided what
            // the card shows.
            if (worker.connection.isCancelled())
                return;
            // Both tests matter, as a reply with status 200 still carries an error when it was too
            // large or cut short.
            if (got.status != 200 || got.error.isNotEmpty())
            {
                post(worker, problemReport(checkFailedTitle, noAnswerBody(got.error)));
                return;
            }

            // The manifest's fields are used only below the refusal test, once the text has been
            // accepted under the build's public key.
            const auto opened = openManifest(manifestText(got.body), key, policy);
            if (opened.refusal != Refusal::none)
            {
                post(worker, problemReport(
                                 checkFailedTitle,
                                 "The update information could not be verified (" + opened.message +
                                     "), so nothing was downloaded. Please get the latest "
                                     "version from the download page."));
                return;
            }

            const auto verdict = evaluate(opened.manifest, id, version, platform, os);
            post(worker,
                 [verdict, hosts = opened.manifest.allowedHosts, platform,
                  os](UpdateChecker& checker)
                 {
                     // Kept for startDownload, which holds the installer's address against these
                     // hosts.
                     checker.allowedHosts = hosts;
                     checker.checked(verdict, platform, os);
                 });
        });
}

void UpdateChecker::checked(const Verdict& verdict, const juce::String& platform,
                            const std::optional<Version>& os)
{
    // Stored whatever the verdict: the problem cards below lead to openDownloadPage, which reads
    // release.page, and osTooOld reads installer.minOs.
    release = verdict.release;
    installer = verdict.installer;
    const auto v = release.version.toString();
    const auto osName = osNameFor(platform);

    switch (verdict.type)
    {
    case Verdict::newer:
        setState(available);
        break;
    case Verdict::notNewer:
    // A product the manifest does not list is treated as up to date, not as a failure.
    case Verdict::notListed:
        setState(upToDate);
        break;
    case Verdict::noInstaller:
        showProblem("Version " + v + " is available",
                    "There is no installer for " + osName +
                        " in this update yet. Please get it from the download page.");
        break;
    case Verdict::osTooOld:
    {
        // With a minOs of "12.0" and a known OS that prints as "11.7", a mac key gives "It needs
        // macOS 12.0 or later, and this computer has 11.7. The version you have keeps working."
        // When the OS version is unknown, the middle part is left out.
        auto body = "It needs " + osName + " " + installer.minOs + " or later";
        if (os)
            body += ", and this computer has " + os->toString();
        showProblem("Version " + v + " needs a newer " + osName,
                    body + ". The version you have keeps working.");
        break;
    }
    default:
        // A verdict this version does not know must still leave a card the user can close.
        showProblem(checkFailedTitle, "This version cannot read the update information. Please "
                                      "get the latest version from the download page.");
        break;
    }
}

//==============================================================================
void UpdateChecker::startDownload()
{
    // Copies, because the worker must not read members that the message thread may change.
    const auto wanted = installer;
    const auto version = release.version;
    // Decided here, against the hosts of the manifest that named this installer.
    const bool trusted = urlAllowed(wanted.url, allowedHosts, config.policy);

    forgetDownload();
    // Reset before setState, so the card does not open with the last download's progress.
    progress = 0.0;
    bytesDone = 0;
    setState(downloading);

    startJob(
        [wanted, id = productId, version, platform = config.platform, trusted,
         area = config.downloadArea](Job& worker)
        {
            // Nothing has been created or contacted yet, so there is nothing to clean up.
            if (!trusted)
            {
                post(worker, problemReport("Download refused",
                                           "The installer's address is not one we trust."));
                return;
            }

            const auto failed = [&worker](const juce::String& reason)
            {
                post(worker, problemReport("The download didn't finish",
                                           "The update could not be downloaded (" + reason +
                                               "). Nothing was installed. Try again, or get the "
                                               "installer from the download page."));
            };

            // An empty File means two things here: in the config that no folder was chosen, and
            // from downloadArea() that none could be made.
            const auto place = area == juce::File() ? downloadArea() : area;
            if (place == juce::File())
            {
                failed("could not make a private download folder");
                return;
            }
            // The clearing comes before the new folder is made and claimed, so it cannot concern
            // this download.
            core_detail::removeOldDownloadsIn(place, id);
            const auto folder = core_detail::makeDownloadFolderIn(place, id);
            if (folder == juce::File())
            {
                failed("could not write to " + place.getFullPathName());
                return;
            }
            // Shared, because the final report hands the same claim to the checker. On the other
            // ways out it ends with this worker.
            auto held = std::make_shared<DownloadClaim>(folder);
            const auto file = folder.getChildFile(installerFileName(id, version, platform));
            // The bytes get the installer's name only once verified: a host that dies part way
            // leaves nothing behind that looks like an installer.
            const auto partial = folder.getChildFile(file.getFileName() + partSuffix);
            const auto discard = [&]
            {
                // The claim goes first: on Windows a file it holds open would keep the folder from
                // being deleted.
                held.reset();
                folder.deleteRecursively();
            };

            // The first report goes out at once, later ones at most every 80 ms, and the last one,
            // with every byte, however soon it follows.
            constexpr juce::uint32 reportGapMs = 79;
            // Puts the last report far enough back for the first chunk to pass the gap test. The
            // arithmetic is unsigned and survives a wrap: with the counter at 400 this gives
            // 4294966696, and at 410 the difference is 1010.
            auto lastPost = juce::Time::getMillisecondCounter() - 1000;
            const auto got = worker.connection.download(
                wanted.url, partial, wanted.size,
                [&](juce::int64 received)
                {
                    // Returning false makes download() mark the connection cancelled, so the
                    // isCancelled() test after it covers this exit too.
                    if (worker.threadShouldExit())
                        return false;
                    const auto now = juce::Time::getMillisecondCounter();
                    if (now - lastPost > reportGapMs || received == wanted.size)
                    {
                        lastPost = now;
                        post(worker,
                             [received, size = wanted.size](UpdateChecker& checker)
                             {
                                 checker.bytesDone = received;
                                 // The test for a size below 1 avoids a division by zero. 25 of
                                 // 100 bytes gives 0.25.
                                 checker.progress =
                                     size < 1 ? 0.0 : double(received) / double(size);
                                 // Only the bar and its line are renewed. Going through setState
                                 // would lay out the whole card and take the focus again at every
                                 // report.
                                 if (checker.overlay != nullptr)
                                     checker.overlay->refreshProgress();
                             });
                    }
                    return true;
                });

            // Asked before the error, because a cancel fills got.error too and would otherwise be
            // handled as a failed download.
            if (worker.connection.isCancelled())
            {
                discard();
                return;
            }
            if (got.status != 200 || got.error.isNotEmpty())
            {
                discard();
                failed(got.error);
                return;
            }

            // Reports run in the order they were posted, so this one takes effect before the
            // outcome of the check.
            post(worker, [](UpdateChecker& checker) { checker.setState(verifying); });
            const bool matches = downloadMatches(partial, wanted, &worker.connection.cancelFlag());
            // Must come before the result is used: the cancel flag can end the check early, and a
            // mismatch then says nothing about the file.
            if (worker.connection.isCancelled())
            {
                discard();
                return;
            }
            if (!matches)
            {
                discard();
                post(worker, [](UpdateChecker& checker) { checker.hashRefused(); });
                return;
            }
            if (!partial.moveFileTo(file))
            {
                discard();
                failed("could not write to " + folder.getFullPathName());
                return;
            }
            // The closure carries its own copy of the claim, so the folder is never unclaimed
            // between worker and checker. If the report is dropped, that copy goes with it.
            post(worker,
                 [file, held](UpdateChecker& checker)
                 {
                     checker.downloadedFile = file;
                     checker.claim = held;
                     checker.setState(readyToInstall);
                 });
        });
}

void UpdateChecker::openInstaller()
{
    setState(verifying);
    // The worker has its own share of the claim, so the folder stays claimed during the launch
    // even if the checker is deleted meanwhile. mutable is needed because held is reset inside.
    startJob(
        [file = downloadedFile, wanted = installer, launch = config.launch,
         held = claim](Job& worker) mutable
        {
            // Checked again: the file may have changed since it was verified.
            const bool matches = downloadMatches(file, wanted, &worker.connection.cancelFlag());
            // Comes before the result for two reasons: a check cut short proves nothing, and a
            // worker told to stop must not start the installer.
            if (worker.threadShouldExit())
                return;
            if (!matches)
            {
                // Windows deletes no file that is open: the folder goes once no claim holds it,
                // which is here or, for the checker's own claim, after it lets go.
                held.reset();
                file.getParentDirectory().deleteRecursively();
                post(worker,
                     [file](UpdateChecker& checker)
                     {
                         // file is the closure's own copy, since this call empties downloadedFile
                         // before the folder is looked up.
                         checker.forgetDownload();
                         file.getParentDirectory().deleteRecursively();
                         checker.hashRefused();
                     });
                return;
            }

            // Started here and waited for, so that a start that fails is reported as such.
            const auto reason = launch ? launch(file) : launchInstaller(file);
            post(worker,
                 [reason, file](UpdateChecker& checker)
                 {
                     // An empty reason means the installer started. On failure the download and
                     // its claim are kept, so the path in the message stays useful.
                     if (reason.isEmpty())
                         checker.setState(installerOpen);
                     else
                         checker.showProblem(
                             "The installer didn't open",
                             reason + ". It is saved at " + file.getFullPathName() +
                                 " -- you can open it from there, or get it from the "
                                 "download page.");
                 });
            juce::ignoreUnused(held);
        });
}

void UpdateChecker::hashRefused()
{
    showProblem("The download could not be verified",
                "It did not match the signed update information, so it was deleted and not "
                "opened. Try again, or get the installer from the download page.");
}

// Lets go of the download without deleting anything; callers that want the files gone do that
// themselves.
void UpdateChecker::forgetDownload()
{
    downloadedFile = juce::File();
    claim.reset();
}

void UpdateChecker::openDownloadPage()
{
    // The address rules of the manifest (https, a plain host, no spaces or control characters)
    // hold for any page opened, the release's as much as the home page.
    const auto usable = [](const juce::String& page) { return urlAllowedForManifest(page); };
    // release.page is empty until a check has stored a release, and the home page is used then. If
    // neither address passes, nothing opens.
    const auto page = usable(release.page) ? release.page : config.homePage;
    if (!usable(page))
        return;
    // The address is not parsed again, so what opens is exactly the text that was checked.
    if (config.openPage)
        config.openPage(juce::URL::createWithoutParsing(page));
    else
        openInBrowser(page, pageOpener);
}

//==============================================================================
void UpdateChecker::primaryClicked()
{
    // The busy states and hidden fall to the default, so a click that arrives after the state has
    // moved on does nothing.
    switch (state)
    {
    case available:
        startDownload();
        break;
    case readyToInstall:
        openInstaller();
        break;
    case problem:
        // Opened first, then the card is closed. Hiding leaves release untouched.
        openDownloadPage();
        setState(hidden);
        break;
    case upToDate:
    case installerOpen:
        setState(hidden);
        break;
    default:
        break;
    }
}

void UpdateChecker::secondaryClicked()
{
    // In a busy state this button means cancel. stopJob also voids reports already queued, so none
    // of them can reopen the card hidden below.
    if (isBusy(state))
        stopJob();
    setState(hidden);
}

void UpdateChecker::escapePressed()
{
    // Escape is ignored while a file is being verified or started, though the button itself would
    // still stop the job. In the other states the two do the same.
    if (state == verifying)
        return;
    secondaryClicked();
}

} // namespace qelmora::update
