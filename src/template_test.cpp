#include "template.h"

#include <gtest/gtest.h>

#include "test_support.h"

namespace {

std::string render(std::string_view text, const TemplateFields& fields) { return test_support::renderText(text, fields); }

const TemplateFields fields = {{"DirName", "shop"}, {"BackendPort", "8800"}, {"Empty", ""}};

}  // namespace

TEST(Template, ReplacesFieldsAndCopiesEveryOtherByte) {
  EXPECT_EQ(render("Kill{{.BackendPort}}", fields), "Kill8800");
  EXPECT_EQ(render("{{.Empty}}_container", fields), "_container");
  EXPECT_EQ(render("{{ .DirName }}", fields), "shop");
  const std::string literal =
      "%%a ${workspaceFolder} ${input:terminate} $(node -v) \\$uri `Host(x)` \"q\" 'q' {x} { {. } }} %d %s";
  EXPECT_EQ(render(literal, fields), literal);
  EXPECT_EQ(render("", fields), "");
}

TEST(Template, UnclosedOrForeignPlaceholdersAreParseErrors) {
  EXPECT_EQ(render("a\nb {{.DirName", fields), "parse error: template: :2: unclosed placeholder");
  EXPECT_TRUE(render("{{range .X}}", fields).starts_with("parse error: template: :1: not a field placeholder"));
  EXPECT_TRUE(render("{{}}", fields).starts_with("parse error:"));
  EXPECT_TRUE(render("{{.1x}}", fields).starts_with("parse error:"));
}

TEST(Template, FieldMissingFromTheRecordIsARenderingErrorNamingIt) {
  auto rendered = renderTemplateText("template", "x\n{{.FrontendPort}}", fields);
  ASSERT_TRUE(std::holds_alternative<Error>(rendered));
  EXPECT_EQ(std::get<Error>(rendered).text, "template: template:2: the data has no field FrontendPort");
}

TEST(Template, ASyntaxErrorComesBeforeAMissingFieldAndEachNamesItsLine) {
  struct Case {
    std::string_view text, expected;
  };
  const Case cases[] = {
      {"", ""},
      {"plain\ntext } }} {", "plain\ntext } }} {"},
      {"{{.DirName}}", "shop"},
      {"a{{ .DirName }}b{{.BackendPort}}{{.Empty}}c\n", "ashopb8800c\n"},
      {"{{.DirName}}{{.DirName}}", "shopshop"},
      {"x\n\ny {{.Missing}} z", "render error: template: t:3: the data has no field Missing"},
      // the syntax error comes first, wherever it stands
      {"x\n{{.Missing}}\n{{.DirName", "parse error: template: t:3: unclosed placeholder"},
      {"a\nb\n{{.DirName}} {{range .X}}", "parse error: template: t:3: not a field placeholder: {{range .X}}"},
      {"{{}}", "parse error: template: t:1: not a field placeholder: {{}}"},
      {"{{{.DirName}}}", "parse error: template: t:1: not a field placeholder: {{{.DirName}}"},
      {"line\n{{.1x}}", "parse error: template: t:2: not a field placeholder: {{.1x}}"},
      // a line break is no blank: the placeholder is malformed, named by the line it opens on
      {"{{ .DirName\n}}\n{{.Missing}}", "parse error: template: t:1: not a field placeholder: {{ .DirName\n}}"},
      {"{{.DirName}}\n\n\n{{", "parse error: template: t:4: unclosed placeholder"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(test_support::renderText(c.text, fields, "t"), c.expected) << "template: " << c.text;
  }
}
