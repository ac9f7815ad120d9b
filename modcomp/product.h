// The product texts of the build, which the headers of the compiler's outputs show; option
// regression replaces the version and the notice by fixed texts, so that outputs compare.
#pragma once
#include "modcomp/session.h"

/// The compiler library's own name.
constexpr const char* kLibraryName = MDC_TARGET_LETTER == 'F'   ? "modcomp_tarvo"
                                     : MDC_TARGET_LETTER == 'S' ? "modcomp_brevik"
                                                                : "modcomp";
constexpr const char* kMakerName = "Corvane";
constexpr const char* kProductTitle = "Kestrix C Compiler";
constexpr const char* kVersionText = "5.01.01";
constexpr const char* kRegressionVersionText = "#.##.##";
constexpr const char* kNoticeText = "Copyright (C) 2026 Corvane. All Rights Reserved.";
constexpr const char* kRegressionNoticeText = "COPYRIGHT NOTICE";
