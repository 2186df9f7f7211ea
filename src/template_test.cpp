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
  auto parsed = parseTemplate("template", "x\n{{.FrontendPort}}");
  ASSERT_TRUE(std::holds_alternative<ParsedTemplate>(parsed));
  auto rendered = renderTemplate(std::get<ParsedTemplate>(parsed), fields);
  ASSERT_TRUE(std::holds_alternative<Error>(rendered));
  EXPECT_EQ(std::get<Error>(rendered).text, "template: template:2: the data has no field FrontendPort");
}

TEST(Template, RenderingInOneGivesTheTextOrTheErrorOfParsingThenRendering) {
  auto inOne = [](std::string_view text) {
    auto rendered = renderTemplateText("t", text, fields);
    if (auto* error = std::get_if<Error>(&rendered)) return "error: " + error->text;
    return std::get<std::string>(rendered);
  };
  auto inTwo = [](std::string_view text) {
    auto parsed = parseTemplate("t", text);
    if (auto* error = std::get_if<Error>(&parsed)) return "error: " + error->text;
    auto rendered = renderTemplate(std::get<ParsedTemplate>(parsed), fields);
    if (auto* error = std::get_if<Error>(&rendered)) return "error: " + error->text;
    return std::get<std::string>(rendered);
  };
  const std::string_view cases[] = {
      "",
      "plain\ntext } }} {",
      "{{.DirName}}",
      "a{{ .DirName }}b{{.BackendPort}}{{.Empty}}c\n",
      "{{.DirName}}{{.DirName}}",
      "x\n\ny {{.Missing}} z",
      "x\n{{.Missing}}\n{{.DirName",          // the syntax error comes first, wherever it stands
      "a\nb\n{{.DirName}} {{range .X}}",
      "{{}}",
      "{{{.DirName}}}",
      "line\n{{.1x}}",
      "{{ .DirName\n}}\n{{.Missing}}",        // a line break inside a placeholder counts too
      "{{.DirName}}\n\n\n{{",
  };
  for (std::string_view text : cases) {
    EXPECT_EQ(inOne(text), inTwo(text)) << "template: " << text;
  }
  EXPECT_EQ(inOne("x\n\ny {{.Missing}} z"), "error: template: t:3: the data has no field Missing");
}
