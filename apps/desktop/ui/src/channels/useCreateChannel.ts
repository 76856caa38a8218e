// The state of the creation dialog: what is made and where, its name and switches, the people
// asked in, and the creation with its invitations (an invitation that failed can be sent again).
import { useMemo, useState } from "react";
import { useStore } from "../store/store";
import { myPermissions, select, workspace } from "../store/workspace";
import type { Channel, Uuid } from "../model/types";
import { errorText } from "../store/nav";
import {
  choosableUnits,
  choosesPeople,
  createChannelWith,
  creationFields,
  defaultUnit,
  managesChannels,
  privacyChoice,
  unitPeople,
} from "./create";
import { CREATE as T } from "./texts";
import type { CreateWhat } from "../store/slots";
import { inviteAll } from "../data/channels";

const byPosition = <U extends { position: number; name: string }>(a: U, b: U) =>
  a.position - b.position || a.name.localeCompare(b.name, "ko");

/** The dialog's on/off choices. */
export interface CreateSwitches {
  isPrivate: boolean;
  autoJoin: boolean;
  voiceApproval: boolean;
  muteOnJoin: boolean;
  micApproval: boolean;
}

export function useCreateChannel(what: CreateWhat, onClose: () => void) {
  const variant = what.variant ?? "plain";
  const inUnit = variant !== "plain";
  const kind = variant === "group" ? "text" : what.kind;
  const perms = useStore(workspace, (s) => myPermissions(s));
  const units = useStore(workspace, (s) => s.orgUnits);
  const members = useStore(workspace, (s) => s.members);
  const categories = useStore(workspace, (s) => s.categories);
  const meId = useStore(workspace, (s) => s.me?.user.id ?? null);
  const myUnit = useStore(workspace, (s) => (meId ? s.members[meId]?.profile.org_unit_id : null));
  const manager = managesChannels(perms);
  const choosable = useMemo(() => choosableUnits(units, meId, manager).sort(byPosition), [units, meId, manager]);
  const privacy = privacyChoice(perms, kind);

  const [unitId, setUnitId] = useState<Uuid | null>(() =>
    inUnit ? defaultUnit(choosable, what.unitId, myUnit) : null,
  );
  const unit = units.find((u) => u.id === unitId);
  const [typedName, setName] = useState<string | null>(null);
  const name = typedName ?? (variant === "group" && unit ? T.groupName(unit.name) : "");
  const [topic, setTopic] = useState("");
  const [switches, setSwitches] = useState<CreateSwitches>({
    isPrivate: privacy.initial,
    autoJoin: variant === "group",
    voiceApproval: false,
    muteOnJoin: false,
    micApproval: false,
  });
  const [categoryId, setCategoryId] = useState<Uuid | null>(what.categoryId ?? null);
  const [people, setPeople] = useState<Set<string>>(new Set());
  const [exempt, setExempt] = useState<Set<string>>(new Set());
  const [busy, setBusy] = useState(false);
  const [error, setError] = useState<string | null>(null);
  const [created, setCreated] = useState<Channel | null>(null);

  const memberList = useMemo(() => Object.values(members), [members]);
  const inUnitPeople = useMemo(
    () => (unitId ? unitPeople(units, memberList, unitId) : null),
    [units, memberList, unitId],
  );
  const { isPrivate, autoJoin } = switches;
  const withPeople = choosesPeople({ kind, isPrivate, autoJoin, inUnit });
  const chosen = withPeople ? [...people].filter((id) => !inUnitPeople || inUnitPeople.has(id)) : [];
  const title =
    variant === "group"
      ? T.groupTitle
      : unit
        ? (kind === "voice" ? T.unitVoiceTitle : T.unitTitle)(unit.name)
        : kind === "voice"
          ? T.voiceTitle
          : T.title;

  const flip = (key: keyof CreateSwitches, on: boolean) => setSwitches((s) => ({ ...s, [key]: on }));

  const submit = async () => {
    setBusy(true);
    setError(null);
    try {
      if (created) {
        await inviteAll(created.id, chosen);
      } else {
        const form = {
          kind,
          name,
          topic,
          ...switches,
          unitId: inUnit ? unitId : null,
          categoryId,
          voiceExempt: [...exempt],
        };
        const r = await createChannelWith(creationFields(form), chosen);
        if (r.inviteError !== undefined) {
          setCreated(r.channel);
          setError(T.inviteFailed + errorText(r.inviteError));
          setBusy(false);
          return;
        }
        select(r.channel.id);
      }
      onClose();
    } catch (e) {
      setError((created ? T.inviteFailed : "") + errorText(e));
      setBusy(false);
    }
  };

  return {
    variant,
    inUnit,
    kind,
    meId,
    units,
    memberList,
    categories,
    choosable,
    privacy,
    unitId,
    setUnitId,
    name,
    setName,
    topic,
    setTopic,
    switches,
    flip,
    categoryId,
    setCategoryId,
    people,
    setPeople,
    exempt,
    setExempt,
    inUnitPeople,
    withPeople,
    title,
    busy,
    error,
    created,
    locked: busy || !!created,
    ready: !!name.trim() && (!inUnit || !!unitId),
    submit,
  };
}
