#pragma once

// The private download area, one fresh folder per download and the installer's file name.
// Runs on the update worker.

#include "client/update/UpdateManifest.h"

#include <juce_core/juce_core.h>

#include <memory>

namespace qelmora::update
{

// The folder holding downloads, created on demand and readable and writable by this user
// only; an invalid File when that cannot be ensured.
juce::File downloadArea();

// A new, private folder in the download area for one download of `productId`; an invalid File
// when it cannot be made.
juce::File makeDownloadFolder(const juce::String& productId);

// Deletes earlier download folders of `productId` (and only those), following no links.
void removeOldDownloads(const juce::String& productId);

// Marks a download folder as in use for as long as it lives: clearing old downloads, by another
// plug-in instance in this process or another, passes it by. Two instances checking at once
// thus never delete each other's download.
class DownloadClaim
{
public:
    explicit DownloadClaim(const juce::File& folder);
    ~DownloadClaim();

    DownloadClaim(const DownloadClaim&) = delete;
    DownloadClaim& operator=(const DownloadClaim&) = delete;

    bool isHeld() const { return held; }

private:
#if JUCE_WINDOWS
    std::unique_ptr<juce::FileOutputStream> stream;
#else
    int fd = -1;
#endif
    bool held = false;
};

juce::String installerFileName(const juce::String& productId, const Version& version,
                               const juce::String& platform);

namespace core_detail
{

constexpr int downloadFolderRandomBytes = 8;

bool prepareDownloadArea(const juce::File& area);
juce::File makeDownloadFolderIn(const juce::File& area, const juce::String& productId);
void removeOldDownloadsIn(const juce::File& area, const juce::String& productId);
bool isDownloadFolderName(const juce::String& name, const juce::String& productId);
bool isClaimed(const juce::File& folder);

} // namespace core_detail

} // namespace qelmora::update
