-- Rows the centre did not take. The owner's list keeps one line per shop,
-- table and kind of reason: the latest reason, how often, when first and
-- last, and the last ten rows with their reasons, so that no flood buries
-- it. A kind is given either where a shop's row arrives or where the
-- owner's job decides, never both, so the job never waits for a line a
-- shop's open transaction holds. The transaction in hand also keeps what it
-- refused (at most a batch's worth), for the uploader, which reads it before
-- its commit.
create table public.tCentre_Refusal (
  sShopNo text not null, sTable text not null, sKind text not null,
  sReason text not null,
  nTimes bigint not null default 1,
  dtFirst timestamptz not null default now(), dtLast timestamptz not null default now(),
  jLastRows jsonb not null,
  primary key (sShopNo, sTable, sKind));
revoke all on public.tCentre_Refusal from public;

create function public.CentreRefuse(sShop text, sTableName text, sReasonKind text, sKey text, sWhy text, jRow jsonb)
returns void
language plpgsql security definer set search_path = public, pg_temp
set lock_timeout = '5s' set statement_timeout = '30s'
as $$
declare
  told integer := coalesce(nullif(current_setting('centre.refused_count', true), ''), '0')::integer;
begin
  insert into public.tCentre_Refusal as r (sShopNo, sTable, sKind, sReason, jLastRows)
  values (coalesce(sShop, ''), sTableName, sReasonKind, sWhy,
          jsonb_build_array(jsonb_build_object('key', sKey, 'reason', sWhy, 'row', jRow, 'at', now())))
  on conflict (sShopNo, sTable, sKind) do update
    set sReason = excluded.sReason, nTimes = r.nTimes + 1, dtLast = now(),
        jLastRows = excluded.jLastRows || (select coalesce(jsonb_agg(e order by n), '[]')
                                           from jsonb_array_elements(r.jLastRows) with ordinality x(e, n)
                                           where n < 10);
  -- A flood's transaction neither grows nor reads a list past a few batches.
  if told < 500 then
    perform set_config('centre.refused',
                       (coalesce(nullif(current_setting('centre.refused', true), ''), '[]')::jsonb
                        || jsonb_build_array(jsonb_build_object('table', sTableName, 'key', sKey, 'reason', sWhy)))::text,
                       true);
    perform set_config('centre.refused_count', (told + 1)::text, true);
  end if;
end
$$;

-- The rows the centre refused in the transaction in hand: table, row key, reason.
create function public.CentreRefusedNow() returns table (sTable text, sRowKey text, sReason text)
language sql stable security definer set search_path = public, pg_temp
as $$
  select e->>'table', e->>'key', e->>'reason'
  from jsonb_array_elements(coalesce(nullif(current_setting('centre.refused', true), ''), '[]')::jsonb) e
$$;

revoke all on function public.CentreRefuse(text, text, text, text, text, jsonb), public.CentreRefusedNow()
  from public;
grant execute on function public.CentreRefusedNow() to centre_shop;
