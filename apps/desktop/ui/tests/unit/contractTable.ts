// The table every data family's requests are checked against: each read sends its contract
// case's request, reads the example answer and refuses a damaged one with the contract's error;
// each change sends exactly its case's request.
import { beforeEach, describe, expect, it } from "vitest";
import { installFake, type FakeTransport } from "./fake";
import { commandCase } from "./fixtures";
import { queryClient } from "../../src/data/query";
import { initialWorkspace, workspace } from "../../src/store/workspace";

export interface ReadCase {
  /** The fixture case whose answer the request reads (of api_call unless `command` names another). */
  fixture: string;
  /** The native command the request is sent as, when it is not a server path's api_call. */
  command?: string;
  run: () => Promise<unknown>;
  /** What the screen gets of the fixture's answer (a part of it). */
  reads: object;
  /** Off: the request differs from the fixture's (which the answer is still an example for). */
  sameRequest?: false;
  /** The fixture's answer damaged into a shape the request must refuse. */
  damage: (answer: any) => unknown;
}

export interface ChangeCase {
  /** The api_call fixture case whose request the change sends. */
  fixture: string;
  run: () => Promise<unknown>;
}

/** The arguments of a fixture case's request (for a change that passes a body through). */
export const fixtureBody = (name: string): any => commandCase("api_call", name).args?.body;

export function contractTable(family: string, reads: ReadCase[], changes: ChangeCase[] = []): void {
  describe(`the ${family} requests`, () => {
    let fake: FakeTransport;
    beforeEach(() => {
      fake = installFake();
      queryClient.clear();
      workspace.replace(initialWorkspace());
    });

    it.each(reads.map((c) => [c.fixture, c] as const))("send the request of %s and read its answer", async (_n, c) => {
      const command = c.command ?? "api_call";
      const example = commandCase(command, c.fixture);
      fake.fixture(command, example);
      const got = await c.run();
      if (c.sameRequest !== false) expect(fake.args(command)).toEqual(example.args);
      expect(got).toMatchObject(c.reads);
    });

    it.each(reads.map((c) => [c.fixture, c] as const))("refuse a damaged answer of %s", async (_n, c) => {
      const command = c.command ?? "api_call";
      const answer = c.damage(structuredClone(commandCase(command, c.fixture).answer));
      fake.on(command, () => ({ ok: answer }));
      await expect(c.run()).rejects.toMatchObject({
        code: "network",
        message: expect.stringMatching(/^잘못된 응답: /),
      });
    });

    if (changes.length > 0)
      it.each(changes.map((c) => [c.fixture, c] as const))("send the change of %s", async (_n, c) => {
        const example = commandCase("api_call", c.fixture);
        fake.fixture("api_call", example);
        await c.run();
        expect(fake.args("api_call")).toEqual(example.args);
      });
  });
}

/** Several families' reads, each its own table. */
export function contractFamilies(families: Record<string, ReadCase[]>): void {
  for (const [family, reads] of Object.entries(families)) contractTable(family, reads);
}
