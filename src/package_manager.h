#pragma once

// The package manager a project is made with and keeps using: its installs,
// its lock file, its commands in the image, the tasks and the next steps.
// yarn is two: 1.x (classic) and 2 and later (berry), whose commands and
// installs differ; the user's `yarn --version` decides.
enum class PackageManager { Npm, Pnpm, YarnClassic, YarnBerry, Bun };
