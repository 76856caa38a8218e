// The table every data module family's test is made of: each request is sent as the contract's
// example sends it, its example answer reads, and the answer damaged into another shape is refused
// where it enters, with the error the native side gives for a reply it cannot read.
import { beforeEach, describe, expect, it } from "vitest";
import { installFake, type FakeTransport } from "./fake";
import { commandCase } from "./fixtures";
import { queryClient } from "../../src/data/query";
import { initialWorkspace, workspace } from "../../src/store/workspace";

export interface DataCase {
  /** The api_call fixture case whose answer the request reads. */
  fixture: string;
  run: () => Promise<unknown>;
  /** What the screen gets of the fixture's answer (a part of it). */
  reads: object;
  /** Off: the request differs from the fixture's (which the answer is still an example for). */
  sameRequest?: false;
  /** The fixture's answer damaged into a shape the request must refuse. */
  damage: (answer: any) => unknown;
}

export function describeFamilies(families: Record<string, DataCase[]>): void {
  let fake: FakeTransport;
  beforeEach(() => {
    fake = installFake();
    queryClient.clear();
    workspace.replace(initialWorkspace());
  });

  describe.each(Object.entries(families))("the %s requests", (_family, cases) => {
    const named = cases.map((c) => [c.fixture, c] as const);
    it.each(named)("send the request of %s and read its answer", async (_name, c) => {
      const example = commandCase("api_call", c.fixture);
      fake.fixture("api_call", example);
      const got = await c.run();
      if (c.sameRequest !== false) expect(fake.args("api_call")).toEqual(example.args);
      expect(got).toMatchObject(c.reads);
    });

    it.each(named)("refuse a damaged answer of %s", async (_name, c) => {
      const answer = c.damage(structuredClone(commandCase("api_call", c.fixture).answer));
      fake.on("api_call", () => ({ ok: answer }));
      await expect(c.run()).rejects.toMatchObject({
        code: "network",
        message: expect.stringMatching(/^잘못된 응답: /),
      });
    });
  });
}
