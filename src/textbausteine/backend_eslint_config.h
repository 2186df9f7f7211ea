#pragma once

#include <string_view>

namespace textbausteine {

// backend/eslint.config.mjs of both web kinds: ESLint's flat configuration
// with ESLint's and typescript-eslint's recommended rules, which npm run lint
// and the "Lint Backend" task apply.
inline constexpr std::string_view BackendEslintConfigTemplate = R"TEXT(import eslint from '@eslint/js';
import { defineConfig } from 'eslint/config';
import tseslint from 'typescript-eslint';

export default defineConfig(
  // The compiled output, and the files the server hands to browsers as they are.
  { ignores: ['dist/', 'src/static/'] },
  eslint.configs.recommended,
  tseslint.configs.recommended,
  {
    rules: {
      // A parameter a signature needs but the body does not use (express's
      // error handlers take four) is marked by a leading underscore.
      '@typescript-eslint/no-unused-vars': [
        'error',
        { argsIgnorePattern: '^_', varsIgnorePattern: '^_', caughtErrorsIgnorePattern: '^_' },
      ],
    },
  },
);
)TEXT";

}  // namespace textbausteine
