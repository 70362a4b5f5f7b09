# Refuses, at configure time, update settings that would build a checker that cannot work or
# trusts nothing. Also runs on its own, so a test can try values without a whole configure:
#   cmake -DQM_UPDATE_PUBLIC_KEY=... -DQM_UPDATE_MANIFEST_URL=... -DQM_UPDATE_PLATFORM=... -P UpdateSettingsCheck.cmake

function(qm_update_check_settings)
    string(LENGTH "${QM_UPDATE_PUBLIC_KEY}" qm_update_key_length)
    if(NOT qm_update_key_length EQUAL 64 OR NOT QM_UPDATE_PUBLIC_KEY MATCHES "^[0-9a-fA-F]+$")
        message(FATAL_ERROR "QM_UPDATE_PUBLIC_KEY must be exactly 64 hexadecimal digits "
                            "(an Ed25519 public key); got '${QM_UPDATE_PUBLIC_KEY}'")
    endif()
    if(QM_UPDATE_PUBLIC_KEY MATCHES "^0+$")
        message(FATAL_ERROR "QM_UPDATE_PUBLIC_KEY is all zeros, which is no usable key")
    endif()
    if(NOT QM_UPDATE_MANIFEST_URL MATCHES "^https://[^/?#@%\\\\ \"]+(/[^ \t\r\n\"\\\\]*)?$")
        message(FATAL_ERROR "QM_UPDATE_MANIFEST_URL must be an https address without spaces, "
                            "quotes or backslashes; got '${QM_UPDATE_MANIFEST_URL}'")
    endif()
    if(NOT QM_UPDATE_PLATFORM MATCHES "^[a-z0-9-]+$")
        message(FATAL_ERROR "QM_UPDATE_PLATFORM must be lower-case letters, digits and '-'; "
                            "got '${QM_UPDATE_PLATFORM}'")
    endif()
    if(DEFINED QM_UPDATE_HOME_PAGE
       AND NOT QM_UPDATE_HOME_PAGE MATCHES "^https://[^/?#@%\\\\ \"]+(/[^ \t\r\n\"\\\\]*)?$")
        message(FATAL_ERROR "QM_UPDATE_HOME_PAGE must be an https address without spaces, "
                            "quotes or backslashes; got '${QM_UPDATE_HOME_PAGE}'")
    endif()
    if(DEFINED QM_UPDATE_PRODUCT_SUFFIX AND NOT QM_UPDATE_PRODUCT_SUFFIX MATCHES "^[A-Za-z0-9._-]*$")
        message(FATAL_ERROR "QM_UPDATE_PRODUCT_SUFFIX may hold only letters, digits, '.', '_' "
                            "and '-'; got '${QM_UPDATE_PRODUCT_SUFFIX}'")
    endif()
endfunction()

if(CMAKE_SCRIPT_MODE_FILE STREQUAL CMAKE_CURRENT_LIST_FILE)
    qm_update_check_settings()
endif()
