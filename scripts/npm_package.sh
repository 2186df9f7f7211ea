#!/usr/bin/env bash
# Builds the npm package create-geruest, which `npm create geruest` (and
# npx, pnpm, yarn and bun create) starts: the release binaries of
# scripts/release.sh for x86-64 and arm64 Linux with their catalogue, the
# man pages, and a POSIX shell launcher as the package's command that execs
# the binary for the machine. The package's version is the project's.
#   dist/npm/create-geruest/            the package as it is published
#   dist/npm/create-geruest-VERSION.tgz what npm pack makes of it
# Then checks the launcher (tests/release/launcher_test.sh).
set -euo pipefail
repo=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
. "$repo/scripts/deps.sh"
need_packages npm=npm

bash "$repo/scripts/release.sh"

version=$(project_version)
out="$repo/dist/npm"
package="$out/create-geruest"
rm -rf "$package" "$out"/create-geruest-*.tgz
mkdir -p "$package/bin" "$package/man/en" "$package/man/de"

install -m 755 "$repo/npm/launcher.sh" "$package/bin/create-geruest"
cp "$repo/npm/README.md" "$package/README.md"
for arch in x64 arm64; do
  tree="$repo/dist/geruest-$version-linux-$arch"
  # the binary and, where it looks relative to itself, its catalogue
  mkdir -p "$package/linux-$arch/share"
  cp -a "$tree/bin" "$package/linux-$arch/"
  cp -a "$tree/share/locale" "$package/linux-$arch/share/"
done
# the man pages and the completion once, at the package's top
for language in en de; do cp "$repo/man/$language/geruest.1" "$package/man/$language/geruest.1"; done
mkdir -p "$package/completions"
cp "$repo/completions/geruest.bash" "$package/completions/geruest.bash"

# No "os" or "cpu" field: on another system the launcher itself says what
# is supported, instead of the package manager refusing the package.
node -e '
const [version] = process.argv.slice(1);
const pkg = {
  name: "create-geruest",
  version,
  description: "Lays down the skeleton of a new project: a TypeScript backend (express or fastify) with Dockerfile and compose file, optionally a React PWA behind nginx, or a React Native app. Ready-built for Linux on x86-64 and arm64.",
  keywords: ["create", "scaffold", "template", "typescript", "express", "fastify", "react", "pwa", "react-native", "docker"],
  license: "UNLICENSED",
  bin: { "create-geruest": "bin/create-geruest" },
  files: ["bin/", "linux-x64/", "linux-arm64/", "man/", "completions/"],
};
process.stdout.write(JSON.stringify(pkg, null, 2) + "\n");
' "$version" >"$package/package.json"

(cd "$out" && npm pack ./create-geruest --silent --loglevel=error >/dev/null)
[ -f "$out/create-geruest-$version.tgz" ] || { echo "error: npm pack made no create-geruest-$version.tgz" >&2; exit 1; }
echo "npm package: $package ($out/create-geruest-$version.tgz)"

bash "$repo/tests/release/launcher_test.sh" "$out/create-geruest-$version.tgz"
