import { useId } from "react";
import "./ui.css";

// Labelled form controls: every control is named by the label drawn beside it.

type InputProps = {
  label: string;
  value: string;
  onChange: (v: string) => void;
  required?: boolean;
  type?: string;
  placeholder?: string;
  maxLength?: number;
  min?: string;
  max?: string;
  step?: string;
  disabled?: boolean;
  multiline?: boolean;
  hint?: string;
};

/** An input named by its label (required ones end in " *"). */
export function Input(p: InputProps) {
  const id = useId();
  const common = {
    id,
    value: p.value,
    placeholder: p.placeholder,
    maxLength: p.maxLength,
    disabled: p.disabled,
    required: p.required,
  };
  return (
    <div className="qw-field">
      <label htmlFor={id}>{p.required ? p.label + " *" : p.label}</label>
      {p.multiline ? (
        <textarea {...common} rows={3} onChange={(e) => p.onChange(e.target.value)} />
      ) : (
        <input
          {...common}
          type={p.type ?? "text"}
          min={p.min}
          max={p.max}
          step={p.step}
          autoComplete={p.type === "password" ? "new-password" : "off"}
          onChange={(e) => p.onChange(e.target.value)}
        />
      )}
      {p.hint && <small className="qw-hint">{p.hint}</small>}
    </div>
  );
}

export function Select({
  label,
  value,
  onChange,
  options,
  disabled,
}: {
  label: string;
  value: string;
  onChange: (v: string) => void;
  options: readonly (readonly [string, string])[];
  disabled?: boolean;
}) {
  const id = useId();
  return (
    <div className="qw-field">
      <label htmlFor={id}>{label}</label>
      <select id={id} value={value} disabled={disabled} onChange={(e) => onChange(e.target.value)}>
        {options.map(([v, l]) => (
          <option key={v} value={v}>
            {l}
          </option>
        ))}
      </select>
    </div>
  );
}

export function Check({
  label,
  checked,
  onChange,
  disabled,
}: {
  label: string;
  checked: boolean;
  onChange: (v: boolean) => void;
  disabled?: boolean;
}) {
  return (
    <label className="qw-check">
      <input type="checkbox" checked={checked} disabled={disabled} onChange={(e) => onChange(e.target.checked)} />
      {label}
    </label>
  );
}
