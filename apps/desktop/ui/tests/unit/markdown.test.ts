import { describe, expect, it } from "vitest";
import { createElement } from "react";
import { renderToStaticMarkup } from "react-dom/server";
import { linkColour, withMentions } from "../../src/ui/markdown";
import { MarkdownText, MessageText, isPlainText } from "../../src/ui/MessageText";

const known = new Set(["everyone", "here", "channel", "minji.kim", "dev-team"]);

describe("mentions in message text", () => {
  it.each([
    ["@minji.kim 확인", "[@minji.kim](#mention-minji.kim) 확인"],
    ["@everyone.", "[@everyone](#mention-everyone)."],
    ["@Minji.Kim--", "[@Minji.Kim](#mention-minji.kim)--"],
    ["@dev-team, 봐 주세요", "[@dev-team](#mention-dev-team), 봐 주세요"],
    ["메일 a@minji.kim", "메일 a@minji.kim"],
    ["@@here", "@@here"],
    ["@nobody", "@nobody"],
    ["`@here` 그리고 @here", "`@here` 그리고 [@here](#mention-here)"],
    ["```\n@here\n```", "```\n@here\n```"],
  ])("%j", (text, want) => {
    expect(withMentions(text, known)).toBe(want);
  });

  it.each([
    ["#color-ff0000", "#ff0000"],
    ["#color-FF00aa", "#FF00aa"],
    ["#color-ff00", null],
    ["https://x", null],
  ])("link colour of %j", (href, want) => {
    expect(linkColour(href)).toBe(want);
  });
});

const html = (text: string) =>
  renderToStaticMarkup(createElement(MessageText, { text, ctx: { known, mine: new Set(["minji.kim"]) } }));

describe("message Markdown", () => {
  it.each([
    ["raw HTML stays text", "<b>굵게</b>", "&lt;b&gt;"],
    ["an image shows its alt text only", "![도면](https://example.com/a.png)", '<span class="vq-img-alt">도면</span>'],
    ["a colour mark", "[빨강](#color-ff0000)", '<span style="color:#ff0000">빨강</span>'],
    ["a web link", "[문서](https://example.com)", '<a href="https://example.com">문서</a>'],
    ["a script address is not a link", "[눌러](javascript:alert(1))", "<span>눌러</span>"],
    ["a tel address is not a link", "[전화](tel:123)", "<span>전화</span>"],
    ["my mention is marked", "@minji.kim", '<span class="vq-mention mine" data-testid="mention">@minji.kim</span>'],
    ["a broadcast is marked", "@here", '<span class="vq-mention mine" data-testid="mention">@here</span>'],
    ["a group is not", "@dev-team", '<span class="vq-mention" data-testid="mention">@dev-team</span>'],
    ["tables", "| a | b |\n|---|---|\n| 1 | 2 |", "<td>2</td>"],
    ["strike-through", "~~취소~~", "<del>취소</del>"],
  ])("%s", (_n, text, want) => {
    expect(html(text)).toContain(want);
  });

  it("never draws an img element or raw markup", () => {
    const out = html('<img src="https://x/y.png"> ![a](https://x/y.png) <script>alert(1)</script>');
    expect(out).not.toMatch(/<img|<script/);
  });
});

describe("plain message text", () => {
  const ctx = { known, mine: new Set(["minji.kim"]) };
  const parsed = (text: string) => renderToStaticMarkup(createElement(MarkdownText, { text, ctx }));
  // [text, drawn without the parser]: the plain ones must come out as the parser draws them,
  // and each of the others carries a mark the parser turns into something else
  it.each([
    ["메시지 12", true],
    ["메시지 7\n두 번째 줄이 있는 글입니다", true],
    ["Hello, world. 괜찮아요? 네! (내일) 50% 'a' \"b\" a/b", true],
    ["여러   칸  띄움", true],
    ["*굵게*", false],
    ["가운데 *굵게* 끝", false],
    ["가운데 `코드` 끝", false],
    ["가운데 ~~취소~~ 끝", false],
    ["가운데 [링크](#color-ff0000) 끝", false],
    ["가운데 <i>x</i> 끝", false],
    ["_기울임_", false],
    ["`코드`", false],
    ["~~취소~~", false],
    ["[문서](https://example.com)", false],
    ["<b>굵게</b>", false],
    ["https://example.com", false],
    ["www.example.com 보세요", false],
    ["메일 a@b.co", false],
    ["@here 모두", false],
    ["a &amp; b", false],
    ["a\\*b", false],
    ["1. 첫째", false],
    ["2) 둘째", false],
    ["- 항목", false],
    ["+ 항목", false],
    ["# 제목", false],
    ["> 인용", false],
    ["    들여 쓴 코드", false],
    [" 앞에 빈칸", false],
    ["줄 끝 두 칸  \n다음 줄", false],
    ["제목\n===", false],
    ["제목\n---", false],
    ["a | b\n--|--\n1 | 2", false],
    ["첫 문단\n\n둘째 문단", false],
    ["끝에 줄바꿈\n", false],
    ["", false],
  ])("%j", (text, plain) => {
    expect(isPlainText(text)).toBe(plain);
    expect(html(text)).toBe(parsed(text));
  });
});
