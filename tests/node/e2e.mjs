// Starts ondrel-mcp --engine through the MCP SDK's stdio client over one temporary sketch,
// lists the tools and calls list_documents and get_sketch.
import { Client } from "@modelcontextprotocol/sdk/client/index.js";
import { StdioClientTransport } from "@modelcontextprotocol/sdk/client/stdio.js";
import assert from "node:assert/strict";
import { mkdtempSync, writeFileSync, rmSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";

const [bin] = process.argv.slice(2);
const folder = mkdtempSync(join(tmpdir(), "ondrel-node-"));
const sketch = join(folder, "song.vd");
const text = [
  '\\version "2.24.0"', '\\language "english"', "", "form = {",
  "  \\key c \\major \\time 4/4 \\tempo 4 = 120", "  s1 |", "}", "", "melody = {", "  c'1 |", "}", "",
  "\\score {", "  <<", '    \\new Staff = "melody" \\with { instrumentName = "Melody" } << \\form \\melody >>',
  "  >>", "  \\layout { \\context { \\Score skipBars = ##t } }", "}", "",
].join("\n");
writeFileSync(sketch, text);

const transport = new StdioClientTransport({
  command: join(bin, "ondrel-mcp"),
  args: ["--engine"],
  env: { PATH: process.env.PATH ?? "", ONDREL_ENGINE: join(bin, "ondrel-engine"), ONDREL_DOCUMENTS: sketch },
  stderr: "inherit",
});
const client = new Client({ name: "node-e2e", version: "1.0.0" });
try {
  await client.connect(transport);
  assert.equal(client.getServerVersion().name, "ondrel");
  const { tools } = await client.listTools();
  assert.equal(tools.length, 44);
  assert.equal(tools[0].name, "list_documents");
  assert.equal(tools[43].name, "replace_sketch");

  const listed = await client.callTool({ name: "list_documents", arguments: {} });
  assert.equal(listed.isError, false);
  const documents = JSON.parse(listed.content[0].text).documents;
  assert.equal(documents.length, 1);
  assert.equal(documents[0].file, "song.vd");

  const read = await client.callTool({ name: "get_sketch", arguments: { document: documents[0].id } });
  assert.equal(read.isError, false);
  assert.equal(read.content.length, 2);
  assert.equal(read.content[0].text, text);
  assert.equal(read.content[1].text, "Findings (0): none");
  console.log("ondrel-mcp end to end through the SDK: ok");
} finally {
  await client.close();
  rmSync(folder, { recursive: true, force: true });
}
