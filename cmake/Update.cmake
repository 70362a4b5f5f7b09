# Build settings of the update checker: the manifest's public key, its address and this
# build's platform key, compiled into a generated header; and the crypto library.

# Default key: the SHA-256 of the text "Qelmora update manifest: no signing key configured",
# mapped onto the curve with libsodium's crypto_core_ed25519_from_uniform. It is a valid point
# whose secret nobody holds, so a build left at the default refuses every manifest. Release
# builds set the maker's key.
set(QM_UPDATE_PUBLIC_KEY "df083d7305436f9b350ee69aac5c527a396860edb148f712d2eacbb1c1fdcd7c"
    CACHE STRING "Ed25519 public key of the update manifest, 64 hexadecimal digits")
set(QM_UPDATE_MANIFEST_URL "https://updates.qelmora.invalid/updates/manifest.json"
    CACHE STRING "Address of the signed update manifest (https)")

set(QM_UPDATE_HOME_PAGE "https://www.qelmora.invalid/"
    CACHE STRING "The maker's home page (https), opened when a release names no page of its own")
set(QM_UPDATE_PRODUCT_SUFFIX ""
    CACHE STRING "Appended to the unit id to make this build's product key in the manifest")

if(APPLE)
    set(qm_update_default_platform "mac-universal")
elseif(WIN32)
    set(qm_update_default_platform "win-x64")
else()
    set(qm_update_default_platform "linux-x64")
endif()
set(QM_UPDATE_PLATFORM "${qm_update_default_platform}"
    CACHE STRING "Platform key of this build's installers in the update manifest")

include("${CMAKE_CURRENT_LIST_DIR}/UpdateSettingsCheck.cmake")
qm_update_check_settings()

string(TOLOWER "${QM_UPDATE_PUBLIC_KEY}" qm_update_key)
set(QM_UPDATE_KEY_BYTES "")
foreach(qm_update_i RANGE 0 62 2)
    string(SUBSTRING "${qm_update_key}" ${qm_update_i} 2 qm_update_byte)
    string(APPEND QM_UPDATE_KEY_BYTES "0x${qm_update_byte}, ")
endforeach()

set(qm_update_generated "${CMAKE_BINARY_DIR}/generated")
file(CONFIGURE OUTPUT "${qm_update_generated}/update/UpdateBuildSettings.h" @ONLY
    CONTENT [=[#pragma once

// Generated from the build settings (cmake/Update.cmake); edit those, not this file.

#include <array>
#include <cstdint>

namespace qelmora::update::build
{

inline constexpr std::array<std::uint8_t, 32> manifestPublicKey{@QM_UPDATE_KEY_BYTES@};
inline constexpr char manifestAddress[] = "@QM_UPDATE_MANIFEST_URL@";
inline constexpr char platformKey[] = "@QM_UPDATE_PLATFORM@";
inline constexpr char homePage[] = "@QM_UPDATE_HOME_PAGE@";
inline constexpr char productSuffix[] = "@QM_UPDATE_PRODUCT_SUFFIX@";

} // namespace qelmora::update::build
]=])

if(WIN32)
    # Built static for the target (scripts/build-windows.sh); without SODIUM_STATIC its header
    # declares every function as imported from a DLL.
    find_library(qm_sodium_library NAMES sodium libsodium REQUIRED)
    find_path(qm_sodium_include sodium.h REQUIRED)
    add_library(qm_sodium INTERFACE)
    target_include_directories(qm_sodium SYSTEM INTERFACE "${qm_sodium_include}")
    target_link_libraries(qm_sodium INTERFACE "${qm_sodium_library}")
    target_compile_definitions(qm_sodium INTERFACE SODIUM_STATIC)
    set(qm_sodium_target qm_sodium)
else()
    find_package(PkgConfig REQUIRED)
    pkg_check_modules(QM_SODIUM REQUIRED IMPORTED_TARGET libsodium)
    set(qm_sodium_target PkgConfig::QM_SODIUM)
endif()

if(TARGET QmL2Eq)
    target_include_directories(QmL2Eq PUBLIC "${qm_update_generated}")
    target_link_libraries(QmL2Eq PUBLIC ${qm_sodium_target})
endif()
