# Compiler settings for our own code: every warning an error, and no contraction into fused
# multiply-adds (qm_no_contract), so that every build computes the same samples.
if(MSVC)
    set(qm_warnings /W4 /WX)
    set(qm_no_contract /fp:precise)
else()
    set(qm_warnings -Wall -Wextra -Wshadow -Wnon-virtual-dtor -Wconversion -Wno-sign-conversion -Werror)
    set(qm_no_contract -ffp-contract=off)
endif()
